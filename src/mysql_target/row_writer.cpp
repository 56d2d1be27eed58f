#include "mysql_target/row_writer.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <map>
#include <variant>

#include "common/execution_log.h"
#include "common/form.h"
#include "common/rows_aside.h"
#include "mysql_target/row_fingerprints.h"
#include "mysql_target/target_connection.h"
#include "mysql_target/value_literal.h"
#include "target_rows/migration_map.h"
#include "target_rows/write_counts.h"

namespace dede::mysql_target {

namespace {

// The statement of a row that is written; a skipped row has none.
struct StatementText {
    std::string operator()(const InsertRow& row) const { return insert_statement(row, stored_literal); }
    std::string operator()(const UpdateRow& row) const { return update_statement(row, stored_literal); }
    std::string operator()(const RewriteRow& row) const { return update_statement(row, stored_literal); }
    std::string operator()(const SkippedRow&) const { return {}; }
};

}  // namespace

// Every row of one shape (table and columns) raises the same warnings about
// the columns it leaves out, whatever its values; once those are known, a
// row that raises no more needs no look at them, which saves a round trip
// per row.
class RowCore::WarningReader {
public:
    // The cut or adjusted columns of each of the `rows` rows of the last
    // statement, which wrote rows of the shape of `row`. When the statement
    // succeeded its count of warnings tells whether any is new for its shape;
    // after a failure there is no count, and they are read.
    std::vector<std::vector<std::string>> adjusted_columns(SourceConnection& connection,
                                                           const PlannedRow& row, std::size_t rows,
                                                           bool succeeded) {
        std::vector<std::vector<std::string>> columns(rows);
        if (rows == 0) return columns;
        const std::string shape = std::visit(RowShape{}, row.statement);
        if (succeeded) {
            const unsigned count = connection.warning_count();
            if (count == 0) return columns;
            if (auto known = fixed_.find(shape); known != fixed_.end() && known->second == count)
                return columns;
        }
        StatementWarnings warnings = read_warnings(connection, !succeeded);
        // The warnings about the columns an INSERT leaves out come once a statement, whatever its rows.
        if (succeeded) fixed_[shape] = warnings.naming_no_column;
        const std::string_view table = std::visit([](const auto& s) { return table_of(s); }, row.statement);
        for (auto& [at, column] : warnings.adjusted_at) {
            std::vector<std::string>& mine = columns[at > 0 && at <= rows ? at - 1 : 0];
            std::string named = with_length(connection, table, column);
            if (std::find(mine.begin(), mine.end(), named) == mine.end()) mine.push_back(std::move(named));
        }
        return columns;
    }

private:
    static std::string_view table_of(const SkippedRow&) { return {}; }
    template <typename Statement>
    static std::string_view table_of(const Statement& statement) {
        return statement.table;
    }

    // The column with how long its values may be, so that a cut value's
    // line says what fits: "enclosure（最长100个字符）".
    std::string with_length(SourceConnection& connection, std::string_view table, const std::string& column) {
        const std::string key = std::string(table) + '.' + column;
        if (const auto known = lengths_.find(key); known != lengths_.end()) return known->second;
        std::string named = column;
        if (!table.empty() &&
            connection.run_query("SELECT CHARACTER_MAXIMUM_LENGTH AS n FROM information_schema.COLUMNS WHERE "
                                 "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = " +
                                 value_literal(table) + " AND COLUMN_NAME = " + value_literal(column)))
            if (std::optional<ResultSet> result = connection.store_result();
                result && result->first_row() && !result->field_text("n").empty())
                named += "（最长" + std::string(result->field_text("n")) + "个字符）";
        return lengths_[key] = named;
    }

    std::map<std::string, std::string, std::less<>> lengths_;

    struct RowShape {
        std::string operator()(const InsertRow& row) const {
            std::string shape(row.table);
            for (std::string_view column : row.columns) (shape += ',') += column;
            return shape;
        }
        std::string operator()(const UpdateRow& row) const {
            return std::string(row.table) + '=' + std::string(row.column);
        }
        std::string operator()(const RewriteRow& row) const {
            std::string shape = std::string(row.table) + '=';
            for (std::string_view column : row.columns) (shape += ',') += column;
            return shape;
        }
        std::string operator()(const SkippedRow&) const { return {}; }
    };
    std::map<std::string, unsigned, std::less<>> fixed_;
};

// A connection that could not be made is lost, which every row then reports.
RunConnection::RunConnection(const SourceSettings& settings) : settings_(settings) { (void)connect(); }

bool RunConnection::connect() {
    connection_ = connect_target(settings_, &failure_);
    largest_statement_ = connection_ ? mysql_target::largest_statement(*connection_) : 0;
    return connection_.has_value();
}

namespace {

// Sends the statement again on the connection made anew after the one it
// went on was lost, unless `landed` finds that the server applied it before
// the answer was lost. A server that went silent gets its line.
RowResult resend(ExecutionLog& log, RunConnection& connection, const std::string& statement,
                 const std::function<bool()>& landed) {
    if (landed()) return RowResult::written;
    if (connection.get().execute(statement)) return RowResult::written;
    if (!connection.get().lost()) return RowResult::failed;
    report_timeout(log, connection.get());
    return RowResult::connection_lost;
}

// Sends the statement; a connection lost meanwhile is made again once and
// the statement sent again when it did not land. A server that went silent
// gets its line.
RowResult send(ExecutionLog& log, RunConnection& connection, const std::string& statement,
               RowCore::Sending sending, const std::function<bool()>& landed) {
    if (sending == RowCore::Sending::first) {
        if (connection.get().execute(statement)) return RowResult::written;
        if (!connection.get().lost()) return RowResult::failed;
        report_timeout(log, connection.get());
        if (!connection.connect()) return RowResult::connection_lost;
    }
    return resend(log, connection, statement, landed);
}

// The end of the rows from `first` whose values follow `head` in one
// statement no larger than `limit` (0: no limit); at least one row.
std::size_t statement_end(std::size_t head, std::span<const std::string> tuples, std::size_t first,
                          std::uint64_t limit) {
    std::size_t bytes = head + tuples[first].size();
    std::size_t end = first + 1;
    while (end < tuples.size() && (limit == 0 || bytes + 1 + tuples[end].size() <= limit))
        bytes += 1 + tuples[end++].size();
    return end;
}

std::string joined_statement(std::string head, std::span<const std::string> tuples) {
    for (std::size_t i = 0; i < tuples.size(); ++i) {
        if (i > 0) head += ',';
        head += tuples[i];
    }
    return head;
}

// The id an INSERT names among its columns.
std::int64_t own_id(const InsertRow& row) {
    for (std::size_t i = 0; i < row.columns.size() && i < row.values.size(); ++i)
        if (row.columns[i] == "id") {
            std::int64_t id = 0;
            std::from_chars(row.values[i].data(), row.values[i].data() + row.values[i].size(), id);
            return id;
        }
    return 0;
}

bool is_lost(const RowReport& report) { return report.result == RowResult::connection_lost; }

// A row of the whole-site run that goes in as a new row.
bool run_insert(const PlannedRow& row) {
    const auto* insert = std::get_if<InsertRow>(&row.statement);
    return row.map_entry && insert && !insert->replace;
}

// Records the run's rows among `rows` as sent, before their statement goes;
// a connection lost meanwhile is made again once.
RowResult record_sent(RunConnection& connection, std::span<const PlannedMysqlRow> rows, int first_slot) {
    std::vector<SentRow> sent;
    for (const PlannedMysqlRow& planned : rows)
        if (run_insert(planned.row))
            sent.push_back({*planned.row.map_entry, std::get<InsertRow>(planned.row.statement)});
    if (sent.empty()) return RowResult::written;
    if (!connection) return RowResult::connection_lost;
    const std::string statement =
        MigrationMap::sent_statement(sent, value_literal, stored_literal, first_slot);
    if (connection.get().execute(statement)) return RowResult::written;
    if (!connection.get().lost()) return RowResult::failed;
    if (!connection.connect()) return RowResult::connection_lost;
    if (connection.get().execute(statement)) return RowResult::written;
    return connection.get().lost() ? RowResult::connection_lost : RowResult::failed;
}

}  // namespace

RowCore::RowCore() : warnings_(std::make_unique<WarningReader>()) {}
RowCore::RowCore(RowCore&&) noexcept = default;
RowCore& RowCore::operator=(RowCore&&) noexcept = default;
RowCore::~RowCore() = default;

RowReport RowCore::write(ExecutionLog& log, RunConnection& connection, const PlannedMysqlRow& planned,
                         const WriterTexts& texts, Sending sending) {
    RowReport report;
    if (const auto* skipped = std::get_if<SkippedRow>(&planned.row.statement)) {
        log.prepend(skipped->log_line);
        return report;
    }
    // A connection that could not be made again (after an entry's second try) is lost for every row after.
    if (!connection) {
        report.result = RowResult::connection_lost;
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
    // Without its record a row that lands without its entry could not be told
    // from one of NuvokCMS's own.
    if (sending == Sending::first && run_insert(planned.row)) {
        // A row sent alone has places of its own (below 0), apart from those of INSERTs of many rows.
        report.result = record_sent(connection, std::span(&planned, 1), -1 - reserved_slots_);
        if (report.result == RowResult::connection_lost) return report;
        if (report.result == RowResult::failed) {
            report.error = connection.get().error();
            log.prepend(row_log_line(texts.failure, planned.row.log_id));
            if (log_row_errors_) log.prepend(row_error_line(report.error));
            return report;
        }
    }
    std::optional<std::int64_t> landed_id;
    report.result = send(log, connection, statement, sending, [&] {
        landed_id = landed_.landed(connection.get(), planned.row);
        return landed_id.has_value();
    });
    if (report.result == RowResult::connection_lost) return report;
    if (report.result == RowResult::failed) {
        report.error = connection.get().error();
        log.prepend(row_log_line(texts.failure, planned.row.log_id));
        if (log_row_errors_) log.prepend(row_error_line(report.error));
        return report;
    }
    if (const auto* update = std::get_if<UpdateRow>(&planned.row.statement);
        update && !update->no_match_log_line.empty() && connection.get().affected_rows() == 0) {
        log.prepend(update->no_match_log_line);
        report.result = RowResult::failed;
        return report;
    }
    if (!texts.success.empty()) log.prepend(row_log_line(texts.success, planned.row.log_id));
    const auto id = landed_id.value_or(static_cast<std::int64_t>(connection.get().insert_id()));
    landed_.written(planned.row, id);
    report.columns = std::move(warnings_->adjusted_columns(connection.get(), planned.row, 1, true).front());
    if (!report.columns.empty()) log.prepend(adjusted_values_line(planned.item, report.columns));
    // MyISAM has no transactions: the entry follows its row, and a row left
    // without one is taken in from its record of being sent. The entry
    // replaces any older one, so sending it again after a lost answer is safe.
    if (planned.row.map_entry) {
        const std::string entry =
            insert_statement(MigrationMap::entry_row(*planned.row.map_entry, id), value_literal);
        bool entered = connection.get().execute(entry);
        if (!entered && connection.get().lost() && connection.connect())
            entered = connection.get().execute(entry);
        if (!entered) ++reserved_slots_;
    }
    return report;
}

std::vector<RowReport> RowCore::write_many(ExecutionLog& log, RunConnection& connection,
                                           std::span<const PlannedMysqlRow> rows, const WriterTexts& texts) {
    std::vector<RowReport> reports(rows.size());
    if (rows.empty()) return reports;
    const std::string head = insert_head(std::get<InsertRow>(rows.front().row.statement));
    std::vector<std::string> tuples;
    tuples.reserve(rows.size());
    for (const PlannedMysqlRow& planned : rows)
        tuples.push_back(insert_values(std::get<InsertRow>(planned.row.statement), stored_literal));
    for (std::size_t first = 0; first < rows.size();) {
        const std::size_t end = statement_end(head.size(), tuples, first, connection.largest_statement());
        if (end - first == 1) {
            // Alone, or too large even alone: its own statement, with its own line when too large.
            reports[first] = write(log, connection, rows[first], texts);
        } else {
            send_many(log, connection, rows.subspan(first, end - first),
                      joined_statement(head, std::span(tuples).subspan(first, end - first)), texts,
                      std::span(reports).subspan(first, end - first));
        }
        // A connection that could not be made again: the rows left are not tried.
        if (std::any_of(reports.begin() + static_cast<std::ptrdiff_t>(first),
                        reports.begin() + static_cast<std::ptrdiff_t>(end), is_lost)) {
            for (std::size_t i = first; i < rows.size(); ++i)
                if (reports[i].result != RowResult::written) reports[i].result = RowResult::connection_lost;
            break;
        }
        first = end;
    }
    return reports;
}

void RowCore::send_many(ExecutionLog& log, RunConnection& connection, std::span<const PlannedMysqlRow> rows,
                        const std::string& statement, const WriterTexts& texts,
                        std::span<RowReport> reports) {
    // Rows from `first` on, one by one, as write() sends them.
    const auto one_by_one = [&](std::size_t first, Sending sending) {
        for (std::size_t i = first; i < rows.size(); ++i) {
            reports[i] = write(log, connection, rows[i], texts, sending);
            if (is_lost(reports[i])) return;
        }
    };
    if (!connection) {
        for (RowReport& report : reports) report.result = RowResult::connection_lost;
        return;
    }
    const std::string_view table = std::get<InsertRow>(rows.front().row.statement).table;
    auto partial = partial_.find(table);
    if (partial == partial_.end())
        partial =
            partial_.emplace(std::string(table), keeps_partial_statements(connection.get(), table)).first;
    // Without transactions a failed INSERT keeps the rows before the one that
    // failed; the table's count before and after tells how many.
    std::optional<std::int64_t> before;
    if (partial->second && !(before = table_rows(connection.get(), table)))
        return one_by_one(0, Sending::first);
    const auto landed_rows = [&]() -> std::size_t {
        const std::optional<std::int64_t> after = before ? table_rows(connection.get(), table) : std::nullopt;
        if (!after || *after <= *before) return 0;
        return std::min(static_cast<std::size_t>(*after - *before), rows.size());
    };
    if (const RowResult recorded = record_sent(connection, rows, reserved_slots_);
        recorded != RowResult::written) {
        if (recorded == RowResult::failed) return one_by_one(0, Sending::first);
        for (RowReport& report : reports) report.result = RowResult::connection_lost;
        return;
    }
    if (connection.get().execute(statement)) {
        landed(log, connection, rows, texts, reports,
               warnings_->adjusted_columns(connection.get(), rows.front().row, rows.size(), true));
        return;
    }
    if (!connection.get().lost()) {
        // The warnings go with the next statement: read them before counting.
        auto columns = warnings_->adjusted_columns(connection.get(), rows.front().row, rows.size(), false);
        const std::size_t landed_count = landed_rows();
        columns.resize(landed_count);
        landed(log, connection, rows.first(landed_count), texts, reports.first(landed_count),
               std::move(columns));
        return one_by_one(landed_count, Sending::first);
    }
    report_timeout(log, connection.get());
    if (!connection.connect()) {
        for (RowReport& report : reports) report.result = RowResult::connection_lost;
        return;
    }
    // The warnings of the rows that landed went with the connection.
    const std::size_t landed_count = landed_rows();
    landed(log, connection, rows.first(landed_count), texts, reports.first(landed_count), {});
    one_by_one(landed_count, Sending::again);
}

void RowCore::landed(ExecutionLog& log, RunConnection& connection, std::span<const PlannedMysqlRow> rows,
                     const WriterTexts& texts, std::span<RowReport> reports,
                     std::vector<std::vector<std::string>> columns) {
    // The rows' fingerprints as stored go with their entries: taken later,
    // each entry would be written twice and each row read again. A row stored
    // as it was sent has the fingerprint of its values; the server is asked
    // only for the others'.
    std::map<std::int64_t, std::string> fingerprints;
    std::vector<std::int64_t> ask;
    bool any_entry = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        RowReport& report = reports[i];
        report.result = RowResult::written;
        if (i < columns.size()) report.columns = std::move(columns[i]);
        if (!texts.success.empty()) log.prepend(row_log_line(texts.success, rows[i].row.log_id));
        if (!report.columns.empty()) log.prepend(adjusted_values_line(rows[i].item, report.columns));
        if (!rows[i].row.map_entry) continue;
        any_entry = true;
        const InsertRow& insert = std::get<InsertRow>(rows[i].row.statement);
        auto sent = report.columns.empty() ? sent_fingerprint(insert) : std::nullopt;
        if (sent)
            fingerprints[own_id(insert)] = std::move(*sent);
        else
            ask.push_back(own_id(insert));
    }
    if (!any_entry) return;
    if (!ask.empty())
        fingerprints.merge(stored_fingerprints(connection.get(),
                                               std::get<InsertRow>(rows.front().row.statement).table, ask));
    std::vector<std::string> entries;
    InsertRow entry_shape;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (const auto& entry = rows[i].row.map_entry) {
            const std::int64_t id = own_id(std::get<InsertRow>(rows[i].row.statement));
            const auto known = fingerprints.find(id);
            // An entry left with an empty one is fingerprinted at the end of the step.
            entry_shape =
                MigrationMap::entry_row(*entry, id, known == fingerprints.end() ? "" : known->second);
            entries.push_back(insert_values(entry_shape, value_literal));
        }
    }
    // MyISAM has no transactions: the entries follow their rows. Entries lost
    // all the same (a kill, a connection that went twice) are taken in from
    // the rows' record of being sent, before the next step or by the next
    // run (MigrationMap::take_in_sent).
    const std::string head = insert_head(entry_shape);
    bool entered = true;
    for (std::size_t first = 0; first < entries.size() && connection;) {
        const std::size_t end = statement_end(head.size(), entries, first, connection.largest_statement());
        const std::string statement = joined_statement(head, std::span(entries).subspan(first, end - first));
        bool done = connection.get().execute(statement);
        if (!done && connection.get().lost() && connection.connect())
            done = connection.get().execute(statement);
        entered = entered && done;
        first = end;
    }
    // Their record stays where it is until it is taken in: the next rows are recorded after it.
    if (!entered || !connection) reserved_slots_ += static_cast<int>(rows.size());
}

bool multi_row_insert(const PlannedRow& row) {
    const auto* insert = std::get_if<InsertRow>(&row.statement);
    return insert && !insert->replace && own_id(*insert) > 0;
}

bool same_shape(const PlannedRow& a, const PlannedRow& b) {
    const auto* x = std::get_if<InsertRow>(&a.statement);
    const auto* y = std::get_if<InsertRow>(&b.statement);
    return x && y && x->table == y->table && x->replace == y->replace &&
           std::equal(x->columns.begin(), x->columns.end(), y->columns.begin(), y->columns.end());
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
    ExecutionLog& log = form.log();
    const auto write = [&](const PlannedMysqlRow& planned, std::size_t row) {
        const RowResult result = core.write(log, connection, planned, texts).result;
        if (result == RowResult::connection_lost) {
            stopped = stopped_run_text(counts, planned.item, row_count - row);
            log.prepend(stopped + "执行时间：");
            return false;
        }
        counts.add(result == RowResult::written);
        return true;
    };
    // A writer with a busy button lets the window go on, its statements sent
    // from a worker thread.
    if (busy) {
        run_rows_aside(form, row_count, plan, write);
    } else {
        for (std::size_t row = 0; row < row_count && write(plan(row), row); ++row) {
        }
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
