#include "mysql_target/row_writer.h"

#include <map>
#include <variant>

#include "common/execution_log.h"
#include "common/form.h"
#include "mysql_target/target_connection.h"
#include "mysql_target/value_literal.h"
#include "target_rows/write_counts.h"

namespace dede::mysql_target {

namespace {

// The statement of a row that is written; a skipped row has none.
struct StatementText {
    std::string operator()(const InsertRow& row) const { return insert_statement(row, value_literal); }
    std::string operator()(const UpdateRow& row) const { return update_statement(row, value_literal); }
    std::string operator()(const SkippedRow&) const { return {}; }
};

}  // namespace

// Every row of one shape (table and columns) raises the same warnings about
// the columns it leaves out, whatever its values; once those are known, a
// row that raises no more needs no look at them, which saves a round trip
// per row.
class RowCore::WarningReader {
public:
    std::vector<std::string> adjusted_columns(SourceConnection& connection, const PlannedRow& row) {
        const unsigned count = connection.warning_count();
        if (count == 0) return {};
        const std::string shape = std::visit(RowShape{}, row.statement);
        if (auto known = fixed_.find(shape); known != fixed_.end() && known->second == count) return {};
        StatementWarnings warnings = read_warnings(connection);
        fixed_[shape] = warnings.naming_no_column;
        return std::move(warnings.adjusted_columns);
    }

private:
    struct RowShape {
        std::string operator()(const InsertRow& row) const {
            std::string shape(row.table);
            for (std::string_view column : row.columns) (shape += ',') += column;
            return shape;
        }
        std::string operator()(const UpdateRow& row) const {
            return std::string(row.table) + '=' + std::string(row.column);
        }
        std::string operator()(const SkippedRow&) const { return {}; }
    };
    std::map<std::string, unsigned, std::less<>> fixed_;
};

RowCore::RowCore() : warnings_(std::make_unique<WarningReader>()) {}
RowCore::RowCore(RowCore&&) noexcept = default;
RowCore& RowCore::operator=(RowCore&&) noexcept = default;
RowCore::~RowCore() = default;

RowOutcome RowCore::write(ExecutionLog& log, SourceConnection& connection, const PlannedMysqlRow& planned,
                          const WriterTexts& texts) {
    RowOutcome outcome;
    if (const auto* skipped = std::get_if<SkippedRow>(&planned.row.statement)) {
        log.prepend(skipped->log_line);
        return outcome;
    }
    const std::string statement = std::visit(StatementText{}, planned.row.statement);
    if (!connection.execute(statement)) {
        outcome.error = connection.error();
        log.prepend(row_log_line(texts.failure, planned.row.log_id));
        return outcome;
    }
    if (const auto* update = std::get_if<UpdateRow>(&planned.row.statement);
        update && !update->no_match_log_line.empty() && connection.affected_rows() == 0) {
        log.prepend(update->no_match_log_line);
        return outcome;
    }
    outcome.written = true;
    log.prepend(row_log_line(texts.success, planned.row.log_id));
    outcome.columns = warnings_->adjusted_columns(connection, planned.row);
    if (!outcome.columns.empty()) log.prepend(adjusted_values_line(planned.item, outcome.columns));
    return outcome;
}

void write_rows(Form& form, std::size_t row_count, const std::function<PlannedMysqlRow(std::size_t)>& plan,
                const WriterTexts& texts, const std::optional<BusyButton>& busy) {
    std::optional<SourceConnection> connection = connect_target(form);
    if (!connection) return report_connect_failure(form);
    if (busy) form.set_button(busy->button, busy->busy_caption, false);
    RowCore core;
    WriteCounts counts;
    for (std::size_t row = 0; row < row_count; ++row) {
        counts.add(core.write(form.log(), *connection, plan(row), texts).written);
        if (busy) form.process_events();
    }
    connection.reset();
    form.show_log();
    if (busy) form.set_button(busy->button, busy->idle_caption, true);
    form.message(final_message(texts.done, counts));
}

std::string adjusted_values_line(std::string_view item, std::span<const std::string> columns) {
    std::string line =
        "上一条写入成功，但以下字段的值无法完整存入NUVOKCMS MYSQL（过长、字符不支持或格式不符），"
        "已被mysql截断或改动，请手工核对：";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) line += "、";
        line += columns[i];
    }
    line += "。";
    line += item;
    line += "执行时间：";
    return line;
}

}  // namespace dede::mysql_target
