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

RunConnection::RunConnection(const SourceSettings& settings) : settings_(settings) { connect(); }

bool RunConnection::connect() {
    connection_ = connect_target(settings_, &failure_);
    largest_statement_ = connection_ ? mysql_target::largest_statement(*connection_) : 0;
    return connection_.has_value();
}

namespace {

// Sends the statement; a connection lost meanwhile is made again once and
// the statement sent again. A server that went silent gets its line.
RowResult send(ExecutionLog& log, RunConnection& connection, const std::string& statement) {
    if (connection.get().execute(statement)) return RowResult::written;
    if (!connection.get().lost()) return RowResult::failed;
    report_timeout(log, connection.get());
    if (!connection.connect()) return RowResult::connection_lost;
    if (connection.get().execute(statement)) return RowResult::written;
    if (!connection.get().lost()) return RowResult::failed;
    report_timeout(log, connection.get());
    return RowResult::connection_lost;
}

}  // namespace

RowCore::RowCore() : warnings_(std::make_unique<WarningReader>()) {}
RowCore::RowCore(RowCore&&) noexcept = default;
RowCore& RowCore::operator=(RowCore&&) noexcept = default;
RowCore::~RowCore() = default;

RowReport RowCore::write(ExecutionLog& log, RunConnection& connection, const PlannedMysqlRow& planned,
                         const WriterTexts& texts) {
    RowReport report;
    if (const auto* skipped = std::get_if<SkippedRow>(&planned.row.statement)) {
        log.prepend(skipped->log_line);
        return report;
    }
    const std::string statement = std::visit(StatementText{}, planned.row.statement);
    // Sent, it would make the server drop the connection and lose the rows after it.
    if (const std::uint64_t limit = connection.largest_statement(); limit > 0 && statement.size() > limit) {
        log.prepend(row_log_line(texts.failure, planned.row.log_id));
        log.prepend(oversized_row_line(planned.item, statement.size(), limit + kPacketBytesBesideStatement));
        report.error = "max_allowed_packet";
        return report;
    }
    report.result = send(log, connection, statement);
    if (report.result == RowResult::connection_lost) return report;
    if (report.result == RowResult::failed) {
        report.error = connection.get().error();
        log.prepend(row_log_line(texts.failure, planned.row.log_id));
        return report;
    }
    if (const auto* update = std::get_if<UpdateRow>(&planned.row.statement);
        update && !update->no_match_log_line.empty() && connection.get().affected_rows() == 0) {
        log.prepend(update->no_match_log_line);
        report.result = RowResult::failed;
        return report;
    }
    log.prepend(row_log_line(texts.success, planned.row.log_id));
    report.columns = warnings_->adjusted_columns(connection.get(), planned.row);
    if (!report.columns.empty()) log.prepend(adjusted_values_line(planned.item, report.columns));
    // MyISAM has no transactions: the entry follows its row, and a row left
    // without one is recognised by the next run.
    if (planned.row.map_entry) {
        const auto id = static_cast<std::int64_t>(connection.get().insert_id());
        connection.get().execute(insert_statement(map_entry_row(*planned.row.map_entry, id), value_literal));
    }
    return report;
}

void write_rows(Form& form, std::size_t row_count, const std::function<PlannedMysqlRow(std::size_t)>& plan,
                const WriterTexts& texts, const std::optional<BusyButton>& busy) {
    const SourceSettings settings = read_target_settings(form);
    if (!check_target_settings(form, settings)) return;
    RunConnection connection(settings);
    if (!connection) return report_connect_failure(form, connection.failure());
    if (busy) form.set_button(busy->button, busy->busy_caption, false);
    RowCore core;
    WriteCounts counts;
    // Set when the connection could not be made again: the rows left are not
    // tried, each would only fail.
    std::string stopped;
    for (std::size_t row = 0; row < row_count; ++row) {
        const PlannedMysqlRow planned = plan(row);
        const RowResult result = core.write(form.log(), connection, planned, texts).result;
        if (result == RowResult::connection_lost) {
            stopped = stopped_run_text(counts, planned.item, row_count - row);
            form.log_prepend(stopped + "执行时间：");
            break;
        }
        counts.add(result == RowResult::written);
        if (busy) form.process_events();
    }
    connection.close();
    form.show_log();
    if (busy) form.set_button(busy->button, busy->idle_caption, true);
    form.message(stopped.empty() ? final_message(texts.done, counts) : stopped);
}

std::string oversized_row_line(std::string_view item, std::size_t statement_bytes,
                               std::uint64_t packet_limit) {
    std::string line = "这一条数据的SQL语句有" + std::to_string(statement_bytes) +
                       "字节，超过了NUVOKCMS MYSQL的max_allowed_packet（" + std::to_string(packet_limit) +
                       "字节），没有发送。";
    line += "请在mysql的配置中调大max_allowed_packet（例如在[mysqld]下写max_allowed_packet=64M）";
    line += "并重启mysql后，再导入这一条。";
    line += item;
    line += "执行时间：";
    return line;
}

std::string stopped_run_text(const WriteCounts& counts, std::string_view first_unwritten,
                             std::size_t unwritten) {
    return "与NUVOKCMS MYSQL的连接断开了，重新连接一次仍然失败，已停止写入。" + counts_text(counts) +
           "；没有写入的第一条是" + std::string(first_unwritten) + "，从这一条起共" +
           std::to_string(unwritten) + "条没有写入，请检查mysql后从这一条起重新导入。";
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
