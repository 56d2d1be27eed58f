#include "sqlite_target/row_writer.h"

#include <algorithm>

#include "common/execution_log.h"

namespace dede::sqlite_target {

std::string parameter_marker(std::string_view) { return "?"; }

RowWriter::RowWriter(TargetFile& file, ExecutionLog& log, RowLogTexts texts)
    : file_(file), log_(log), texts_(texts) {}

bool RowWriter::write(const PlannedRow& row) {
    if (batch_rows_ == 0) {
        batch_failed_ = !begin_batch();
    }
    Outcome outcome{"", row.log_id, false};
    error_.clear();
    if (const auto* skipped = std::get_if<SkippedRow>(&row.statement)) {
        outcome.log_line = skipped->log_line;
    } else if (!batch_failed_) {
        // The map entry shares the row's savepoint: both are written, or neither.
        outcome.ok = run_in_savepoint([&] {
            return std::visit([&](const auto& statement) { return run(statement, outcome); },
                              row.statement) &&
                   (!row.map_entry || run(map_entry_row(*row.map_entry, file_.last_insert_id()), outcome));
        });
    } else {
        error_ = file_.error();
    }
    const bool ok = outcome.ok;
    if (!ok) outcome.error = error_;
    pending_.push_back(std::move(outcome));
    if (batch_open_ && !file_.in_transaction()) {
        lose_batch(file_.error());  // SQLite gave up the whole transaction; the next row begins another
        return false;
    }
    if (++batch_rows_ == kRowsPerCommit) end_batch();
    return ok;
}

void RowWriter::finish() {
    if (batch_rows_ > 0) end_batch();
}

bool RowWriter::begin_batch() {
    // IMMEDIATE takes the write lock now (waiting the busy timeout), so a
    // file held by another program fails here and not halfway through.
    batch_open_ = file_.exec_target("BEGIN IMMEDIATE");
    return batch_open_;
}

bool RowWriter::run_in_savepoint(const std::function<bool()>& statement) {
    if (!cached("SAVEPOINT row").run({})) return false;
    const bool ok = statement();
    if (!ok) error_ = file_.error();
    if (!ok) cached("ROLLBACK TO row").run({});
    cached("RELEASE row").run({});
    return ok;
}

bool RowWriter::run(const InsertRow& row, Outcome&) {
    const auto sql = [&] { return insert_statement(row, parameter_marker); };
    return shaped(row.table, row.columns, sql).run(row.values);
}

bool RowWriter::run(const UpdateRow& row, Outcome& outcome) {
    const auto sql = [&] {
        return "update " + std::string(row.table) + " set " + std::string(row.column) + "=? where id=?";
    };
    const std::int64_t id = row.id;
    if (!shaped(row.table, std::span(&row.column, 1), sql).run(std::span(&row.value, 1), std::span(&id, 1)))
        return false;
    if (row.no_match_log_line.empty() || file_.changes() > 0) return true;
    outcome.log_line = row.no_match_log_line;
    return false;
}

Statement& RowWriter::shaped(std::string_view table, std::span<const std::string_view> names,
                             const std::function<std::string()>& sql) {
    auto it = std::find_if(shapes_.begin(), shapes_.end(), [&](const Shape& shape) {
        return shape.table == table &&
               std::equal(shape.names.begin(), shape.names.end(), names.begin(), names.end());
    });
    if (it == shapes_.end()) {
        it =
            shapes_.insert(shapes_.end(), Shape{std::string(table), {names.begin(), names.end()}, sql(), {}});
    }
    // A statement that did not prepare (a missing table) is tried again for
    // the next row, and fails that row too.
    if (!it->statement) it->statement = file_.prepare(it->sql);
    return it->statement;
}

Statement& RowWriter::cached(std::string_view sql) {
    auto it = statements_.find(sql);
    if (it == statements_.end() || !it->second) {
        it = statements_.insert_or_assign(std::string(sql), file_.prepare(sql)).first;
    }
    return it->second;
}

void RowWriter::end_batch() {
    if (batch_open_ && !file_.exec_target("COMMIT")) {
        const std::string error = file_.error();
        file_.exec_target("ROLLBACK");
        lose_batch(error);
    }
    batch_open_ = false;
    batch_rows_ = 0;
    flush_log();
}

void RowWriter::lose_batch(const std::string& error) {
    for (Outcome& outcome : pending_) {
        if (outcome.ok) outcome.error = error;
        outcome.ok = false;
    }
    batch_open_ = false;
    batch_rows_ = 0;
    flush_log();
}

void RowWriter::flush_log() {
    for (const Outcome& outcome : pending_) {
        counts_.add(outcome.ok);
        log_.prepend(!outcome.log_line.empty()
                         ? outcome.log_line
                         : row_log_line(outcome.ok ? texts_.success : texts_.failure, outcome.log_id));
        // After the row's line, so that what it logs follows that line.
        if (settled_) settled_(outcome.ok, outcome.error);
    }
    pending_.clear();
}

}  // namespace dede::sqlite_target
