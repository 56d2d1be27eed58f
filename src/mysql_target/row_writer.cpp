#include "mysql_target/row_writer.h"

#include <variant>

#include "common/form.h"
#include "mysql_target/target_connection.h"
#include "mysql_target/value_literal.h"

namespace dede::mysql_target {

namespace {

// The statement of a row that is written; a skipped row has none.
struct StatementText {
    std::string operator()(const InsertRow& row) const { return insert_statement(row, value_literal); }
    std::string operator()(const UpdateRow& row) const { return update_statement(row, value_literal); }
    std::string operator()(const SkippedRow&) const { return {}; }
};

void write_row(Form& form, SourceConnection& connection, const PlannedMysqlRow& planned,
               const WriterTexts& texts) {
    if (const auto* skipped = std::get_if<SkippedRow>(&planned.row.statement))
        return form.log_prepend(skipped->log_line);
    const std::string statement = std::visit(StatementText{}, planned.row.statement);
    if (!exec_target(connection, statement))
        return form.log_prepend(row_log_line(texts.failure, planned.row.log_id));
    form.log_prepend(row_log_line(texts.success, planned.row.log_id));
    const std::vector<std::string> columns = adjusted_columns(connection);
    if (!columns.empty()) form.log_prepend(adjusted_values_line(planned.item, columns));
}

}  // namespace

void write_rows(Form& form, std::size_t row_count, const std::function<PlannedMysqlRow(std::size_t)>& plan,
                const WriterTexts& texts, const std::optional<BusyButton>& busy) {
    std::optional<SourceConnection> connection = connect_target(form);
    if (!connection) return report_connect_failure(form);
    if (busy) form.set_button(busy->button, busy->busy_caption, false);
    for (std::size_t row = 0; row < row_count; ++row) {
        write_row(form, *connection, plan(row), texts);
        if (busy) form.process_events();
    }
    connection.reset();
    form.show_log();
    if (busy) form.set_button(busy->button, busy->idle_caption, true);
    form.message(texts.done);
}

std::string adjusted_values_line(std::string_view item, std::span<const std::string> columns) {
    std::string line =
        "上一条写入成功，但以下字段的值超出NUVOKCMS MYSQL字段的长度或格式，已被mysql截断或改动，请手工核对：";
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
