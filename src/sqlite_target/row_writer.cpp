#include "sqlite_target/row_writer.h"

#include <algorithm>

#include "common/execution_log.h"
#include "target_rows/migration_map.h"
#include "target_rows/stored_text.h"

namespace dede::sqlite_target {

std::string parameter_marker(std::string_view) { return "?"; }

RowWriter::RowWriter(TargetFile& file, ExecutionLog& log, RowLogTexts texts, CommitPolicy policy)
    : file_(file), log_(log), texts_(texts), policy_(policy) {}

namespace {
// The bytes a row keeps while its batch is open.
std::size_t value_bytes(const PlannedRow& row) {
    std::size_t bytes = row.log_id.size();
    if (const auto* insert = std::get_if<InsertRow>(&row.statement))
        for (const std::string& value : insert->values) bytes += value.size();
    if (const auto* update = std::get_if<UpdateRow>(&row.statement)) bytes += update->value.size();
    return bytes;
}
}  // namespace

bool RowWriter::write(const PlannedRow& row) {
    if (batch_.empty()) {
        batch_failed_ = !begin_batch();
        batch_began_ = std::chrono::steady_clock::now();
    }
    batch_.push_back(row);
    batch_bytes_ += value_bytes(row);
    Outcome outcome{"", row.log_id, false};
    error_.clear();
    bool broke = false;
    if (const auto* skipped = std::get_if<SkippedRow>(&row.statement)) {
        outcome.log_line = skipped->log_line;
    } else if (!batch_failed_) {
        outcome.ok = run_row(row, outcome, broke);
    } else {
        error_ = file_.error();
    }
    const bool ok = outcome.ok;
    if (!ok) outcome.error = error_;
    pending_.push_back(std::move(outcome));
    // A failed statement may leave half a row (its map entry missing), and
    // SQLite may give up the whole transaction: the batch starts over, row by row.
    if (broke || (batch_open_ && !file_.in_transaction())) {
        write_again_row_by_row();
        return last_ok_;
    }
    if (batch_full()) end_batch();
    return ok;
}

void RowWriter::finish() {
    if (!batch_.empty()) end_batch();
}

bool RowWriter::begin_batch() {
    // IMMEDIATE takes the write lock now (waiting the busy timeout), so a
    // file held by another program fails here and not halfway through.
    batch_open_ = file_.exec_target("BEGIN IMMEDIATE");
    return batch_open_;
}

bool RowWriter::batch_full() const {
    return batch_.size() >= policy_.rows || batch_bytes_ >= policy_.bytes ||
           (policy_.time.count() > 0 && std::chrono::steady_clock::now() - batch_began_ >= policy_.time);
}

bool RowWriter::run_row(const PlannedRow& row, Outcome& outcome, bool& broke) {
    // The map entry goes with its row: both are written, or neither.
    const bool ok =
        std::visit([&](const auto& statement) { return run(statement, outcome, broke); }, row.statement) &&
        (!row.map_entry || run_entry(*row.map_entry, file_.last_insert_id(), broke));
    // A row with a line of its own failed without an error of SQLite's,
    // whose text would then only say "not an error".
    if (!ok && outcome.log_line.empty()) error_ = file_.error();
    return ok;
}

void RowWriter::write_again_row_by_row() {
    // Whatever ROLLBACK answers, the rows are written again in a new transaction.
    if (file_.in_transaction()) (void)file_.exec_target("ROLLBACK");
    batch_open_ = false;
    pending_.clear();
    batch_failed_ = !begin_batch();
    for (const PlannedRow& row : batch_) {
        Outcome outcome{"", row.log_id, false};
        error_.clear();
        if (const auto* skipped = std::get_if<SkippedRow>(&row.statement)) {
            outcome.log_line = skipped->log_line;
        } else if (!batch_failed_ && file_.in_transaction() && cached("SAVEPOINT row").run({})) {
            bool broke = false;
            outcome.ok = run_row(row, outcome, broke);
            // A savepoint that cannot be undone or released leaves the
            // transaction broken, which the commit then reports for every row.
            if (!outcome.ok) (void)cached("ROLLBACK TO row").run({});
            (void)cached("RELEASE row").run({});
        } else {
            error_ = file_.error();
        }
        last_ok_ = outcome.ok;
        if (!outcome.ok) outcome.error = error_;
        pending_.push_back(std::move(outcome));
    }
    if (batch_open_ && !file_.in_transaction()) return lose_batch(file_.error());
    end_batch();
}

bool RowWriter::run(const InsertRow& row, Outcome&, bool& broke) {
    const auto sql = [&] { return insert_statement(row, parameter_marker); };
    if (shaped(row.table, row.columns, sql).run(stored_texts(row.values, StoredCharacters::any))) return true;
    broke = true;
    return false;
}

bool RowWriter::run_entry(const MapEntry& entry, std::int64_t inserted_id, bool& broke) {
    const InsertRow row = MigrationMap::entry_row(entry, inserted_id);
    const MapTable& nuvok = entry.table.empty() ? map_table_of(entry.kind) : map_table_named(entry.table);
    // The shape's key marks the entry that takes its fingerprint, one statement per NuvokCMS table.
    const std::string table = std::string(row.table) + '>' + std::string(nuvok.table);
    const auto sql = [&] {
        return MigrationMap::fingerprinted_entry_statement(row, nuvok, parameter_marker, fingerprint_call);
    };
    const std::int64_t nuvok_id = entry.nuvok_id.value_or(inserted_id);
    if (shaped(table, row.columns, sql).run(row.values, std::span(&nuvok_id, 1))) return true;
    broke = true;
    return false;
}

bool RowWriter::run(const UpdateRow& row, Outcome& outcome, bool& broke) {
    const auto sql = [&] {
        return "update " + std::string(row.table) + " set " + std::string(row.column) + "=? where id=?";
    };
    const std::int64_t id = row.id;
    const std::string value = stored_text(row.value);
    if (!shaped(row.table, std::span(&row.column, 1), sql).run(std::span(&value, 1), std::span(&id, 1))) {
        broke = true;
        return false;
    }
    if (row.no_match_log_line.empty() || file_.changes() > 0) return true;
    outcome.log_line = row.no_match_log_line;
    return false;
}

bool RowWriter::run(const RewriteRow& row, Outcome&, bool& broke) {
    // The shape's key marks an update, so that it never meets an insert of the same columns.
    const std::string table = std::string(row.table) + '=';
    const auto sql = [&] { return update_statement(row, parameter_marker); };
    const std::int64_t id = row.id;
    if (shaped(table, row.columns, sql)
            .run(stored_texts(row.values, StoredCharacters::any), std::span(&id, 1)))
        return true;
    broke = true;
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
    if (batch_open_ && commit_check_) {
        if (std::string why = commit_check_(); !why.empty()) {
            (void)file_.exec_target("ROLLBACK");
            return lose_batch(why);
        }
    }
    if (batch_open_ && !file_.exec_target("COMMIT")) {
        const std::string error = file_.error();
        (void)file_.exec_target("ROLLBACK");  // the batch is lost either way, with the commit's words
        return lose_batch(error);
    }
    batch_open_ = false;
    flush_log();
}

void RowWriter::lose_batch(const std::string& error) {
    for (Outcome& outcome : pending_) {
        if (outcome.ok) outcome.error = error;
        outcome.ok = false;
    }
    batch_open_ = false;
    flush_log();
}

void RowWriter::flush_log() {
    for (const Outcome& outcome : pending_) {
        counts_.add(outcome.ok);
        // A writer without a success line counts its written rows elsewhere.
        if (!outcome.log_line.empty())
            log_.prepend(outcome.log_line);
        else if (!outcome.ok || !texts_.success.empty())
            log_.prepend(row_log_line(outcome.ok ? texts_.success : texts_.failure, outcome.log_id));
        // After the row's line, so that what it logs follows that line.
        if (settled_) settled_(outcome.ok, outcome.error);
    }
    pending_.clear();
    batch_.clear();
    batch_bytes_ = 0;
}

}  // namespace dede::sqlite_target
