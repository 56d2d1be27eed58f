/*
 * Wraps one SQLite connection and its prepared statements, releasing each when its owner goes.
 * open_target() sets the connection up and registers the fingerprint SQL function; exec_target(),
 * prepare() and query_target() then work on it. With no open file these report failure or give an
 * empty result, so a caller may skip the check after opening. Statements should go before
 * close_target(), because SQLite keeps a connection alive until its last statement is finalized.
 */
#include "sqlite_target/sqlite_file.h"

#include <sqlite3.h>

#include <algorithm>
#include <vector>

#include "target_rows/map_entry.h"

namespace dede::sqlite_target {

namespace {

void fingerprint_function(sqlite3_context* context, int count, sqlite3_value** values) {
    std::vector<std::string_view> texts;
    texts.reserve(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        // The text is asked for before its byte count: the call may convert the value, and the
        // count must be that of the converted text.
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[k]));
        texts.emplace_back(
            text ? std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(values[k])))
                 : std::string_view());
    }
    const std::string fingerprint = fingerprint_of(texts);
    // The fingerprint is a local string, so SQLITE_TRANSIENT makes SQLite copy it before this
    // function returns.
    sqlite3_result_text(context, fingerprint.data(), static_cast<int>(fingerprint.size()), SQLITE_TRANSIENT);
}

}  // namespace

// Columns "a.id" and "a.name" give dede2nuvok_fingerprint(a.id, a.name). The names go in unquoted,
// as SQL.
std::string fingerprint_call(std::span<const std::string> columns) {
    std::string sql(kFingerprintFunction);
    sql += '(';
    for (std::size_t k = 0; k < columns.size(); ++k) {
        if (k > 0) sql += ", ";
        sql += columns[k];
    }
    return sql + ')';
}

Statement& Statement::operator=(Statement&& other) noexcept {
    // Without this check, assigning a statement to itself would finalize the one it keeps.
    if (this != &other) {
        sqlite3_finalize(statement_);
        statement_ = other.statement_;
        other.statement_ = nullptr;
    }
    return *this;
}

Statement::~Statement() { sqlite3_finalize(statement_); }

bool Statement::run(std::span<const std::string> texts, std::span<const std::int64_t> numbers) {
    if (!statement_) return false;
    int index = 1;
    // The texts outlive the step, so SQLite need not copy them.
    for (const std::string& text : texts)
        sqlite3_bind_text64(statement_, index++, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
    // Numbers continue the count after the texts: two texts and one number fill parameters 1, 2
    // and 3.
    for (std::int64_t number : numbers) sqlite3_bind_int64(statement_, index++, number);
    int rc;
    while ((rc = sqlite3_step(statement_)) == SQLITE_ROW) {
    }
    sqlite3_reset(statement_);
    // The bindings point into the caller's strings, which may be gone by the next run.
    sqlite3_clear_bindings(statement_);
    return rc == SQLITE_DONE;
}

bool TargetRows::next() {
    // The first call only starts the walk. With two rows, current_ is 0, then 1, then 2, where
    // next() gives false and stays.
    if (started_ && current_ < rows_.size()) ++current_;
    started_ = true;
    return current_ < rows_.size();
}

std::string TargetRows::text(std::string_view column) const {
    if (!started_ || current_ >= rows_.size()) return {};
    auto it = std::find(columns_.begin(), columns_.end(), column);
    if (it == columns_.end()) return {};
    return rows_[current_][static_cast<std::size_t>(it - columns_.begin())];
}

bool TargetFile::open_target(std::string_view path) {
    close_target();
    if (path.empty()) return false;
    // The library reads a name that begins with "file:" as a URI (it may then
    // open a database in memory, or another file); "./" keeps it a path.
    std::string name(path);
    if (name.starts_with("file:")) name.insert(0, "./");
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails, and it must still be
        // closed.
        sqlite3_close_v2(db);
        return false;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Statement and savepoint journals in memory: a row written again in a
    // savepoint must not mean a temporary file written per row.
    sqlite3_exec(db, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr);
    // The indexes a run writes through are read back for every row once the
    // file outgrows the 2 MB default; 32 MB keeps them in memory for a large
    // site and keeps the run's memory far below its limit.
    sqlite3_exec(db, "PRAGMA cache_size = -32768", nullptr, nullptr, nullptr);
    // The function belongs to this connection alone, so each opening registers it again; -1
    // accepts any number of arguments.
    sqlite3_create_function_v2(db, std::string(kFingerprintFunction).c_str(), -1,
                               SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, fingerprint_function, nullptr,
                               nullptr, nullptr);
    db_ = db;
    return true;
}

bool TargetFile::exec_target(std::string_view sql) {
    // The copy supplies the terminating null that a string_view need not have. A script that fails
    // after its BEGIN can leave the transaction open.
    return db_ && sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

TargetRows TargetFile::query_target(std::string_view sql, std::span<const std::string> parameters) {
    TargetRows result;
    Statement statement = prepare(sql);
    if (!statement) return result;
    sqlite3_stmt* s = statement.get();
    int index = 1;
    for (const std::string& parameter : parameters)
        sqlite3_bind_text64(s, index++, parameter.data(), parameter.size(), SQLITE_STATIC, SQLITE_UTF8);
    const int columns = sqlite3_column_count(s);
    for (int c = 0; c < columns; ++c) result.columns_.emplace_back(sqlite3_column_name(s, c));
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        auto& row = result.rows_.emplace_back();
        for (int c = 0; c < columns; ++c) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
            row.emplace_back(text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(s, c)))
                                  : std::string());
        }
    }
    result.ok_ = rc == SQLITE_DONE;
    // A failure part way discards the rows already read, so a caller never takes a partial result
    // for a whole one.
    if (!result.ok_) result.rows_.clear();
    return result;
}

void TargetFile::close_target() {
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

Statement TargetFile::prepare(std::string_view sql) {
    if (!db_) return {};
    sqlite3_stmt* statement = nullptr;
    // Only the first statement in the text is prepared. Empty text succeeds with a null statement,
    // which the caller sees as false.
    if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return {};
    }
    return Statement(statement);
}

// SQLite leaves autocommit mode at BEGIN and returns to it at COMMIT or ROLLBACK, including a
// rollback it makes itself after some errors.
bool TargetFile::in_transaction() const { return db_ && sqlite3_get_autocommit(db_) == 0; }

std::int64_t TargetFile::changes() const { return db_ ? sqlite3_changes64(db_) : 0; }

std::int64_t TargetFile::last_insert_id() const { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }

std::string TargetFile::error() const { return db_ ? sqlite3_errmsg(db_) : "the file is not open"; }

}  // namespace dede::sqlite_target
