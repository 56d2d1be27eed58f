#include "sqlite_target/site_writer.h"

#include "common/execution_log.h"
#include "common/text.h"
#include "sqlite_target/schema_scripts.h"

namespace dede::sqlite_target {

bool SiteWriter::open() {
    if (file_.open_target(path_.string())) return true;
    error_ = "sqlite无法正常打开：" + path_.string();
    return false;
}

void SiteWriter::write(const PlannedRow& row, RowKind kind, std::string_view) {
    // A writer logs with the lines of one kind; rows of another kind get a
    // writer of their own, after the rows before them are committed.
    if (!writer_ || kind_ != kind) {
        writer_.reset();
        kind_ = kind;
        writer_.emplace(file_, log_, run_log_texts(kind), kRunCommits);
        writer_->on_settled([this](bool written, const std::string& error) {
            if (!written && !error.empty()) log_.prepend(row_error_line(error));
            settled_.push_back({written, error, {}});
        });
        // A batch is committed only while the run still holds its lock.
        writer_->check_before_commit(
            [this] { return lock_watch_.may_write_batch() ? std::string() : lock_watch_.lost(); });
    }
    if (lock_lost() || !lock_watch_.may_write()) return lose_to_lock();
    writer_->write(row);
}

void SiteWriter::lose_to_lock() {
    // What the open transaction holds is rolled back with its rows failed.
    writer_.reset();
    settled_.push_back({false, lock_watch_.lost(), {}});
    error_ = lock_watch_.lost();
    file_.close_target();
}

bool SiteWriter::commit() {
    if (writer_) writer_->finish();
    return true;
}

void SiteWriter::close() {
    writer_.reset();
    file_.close_target();
}

std::optional<TextRows> SiteWriter::select(std::string_view statement) {
    // The question goes on the writer's own connection, inside its open
    // transaction, so it sees the rows written so far without a commit.
    TargetRows rows = file_.query_target(statement);
    if (!rows.ok()) {
        error_ = file_.error();
        return std::nullopt;
    }
    return rows.rows();
}

std::string SiteWriter::value_text(std::string_view value) const {
    return "'" + double_single_quotes(value) + "'";
}

std::string SiteWriter::fingerprint_sql(std::span<const std::string> columns) const {
    return fingerprint_call(columns);
}

bool SiteWriter::execute(std::string_view statement) {
    (void)commit();  // the rows' outcomes come through settled()
    if (lock_lost() || !lock_watch_.may_write()) {
        error_ = lock_watch_.lost();
        writer_.reset();
        file_.close_target();
        return false;
    }
    if (file_.exec_target(statement)) return true;
    error_ = file_.error();
    return false;
}

bool SiteWriter::reset_tables() {
    writer_.reset();
    if (!lock_watch_.may_write_batch()) {
        error_ = lock_watch_.lost();
        return false;
    }
    if (file_.exec_target(category_reset_script()) && file_.exec_target(content_reset_script())) return true;
    error_ = file_.error();
    return false;
}

bool SiteWriter::create_written_tables() {
    writer_.reset();
    if (file_.exec_target(written_tables_script())) return true;
    error_ = file_.error();
    return false;
}

std::string SiteWriter::table_exists_statement(std::string_view table) const {
    return "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = " + value_text(table);
}

}  // namespace dede::sqlite_target
