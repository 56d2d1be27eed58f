#pragma once
// The target SQLite file of one operation: opened when the operation starts,
// closed when it ends (or when this object goes), never created.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace dede::sqlite_target {

// How long a statement waits for a file that another program holds briefly.
inline constexpr int kBusyTimeoutMs = 3000;

// A prepared statement; finalized when it goes.
class Statement {
public:
    Statement() = default;
    explicit Statement(sqlite3_stmt* statement) : statement_(statement) {}
    Statement(Statement&& other) noexcept : statement_(other.statement_) { other.statement_ = nullptr; }
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    explicit operator bool() const { return statement_ != nullptr; }
    sqlite3_stmt* get() const { return statement_; }

    // Binds every value as text (parameters 1..n), runs the statement to its
    // end and resets it; true when it succeeded.
    [[nodiscard]] bool run(std::span<const std::string> texts, std::span<const std::int64_t> numbers = {});

private:
    sqlite3_stmt* statement_ = nullptr;
};

// The rows of one SELECT, read whole: step with next(), read a column by name.
class TargetRows {
public:
    [[nodiscard]] bool ok() const { return ok_; }
    std::size_t row_count() const { return rows_.size(); }
    // Every row, its values in the SELECT's column order.
    const std::vector<std::vector<std::string>>& rows() const { return rows_; }
    // Moves to the next row; false after the last one.
    [[nodiscard]] bool next();
    // The current row's column as text; empty for NULL or an unknown name.
    std::string text(std::string_view column) const;

private:
    friend class TargetFile;
    bool ok_ = false;
    std::vector<std::string> columns_;
    std::vector<std::vector<std::string>> rows_;
    std::size_t current_ = 0;
    bool started_ = false;
};

// An SQL function every target connection has: the fingerprint of its
// arguments' texts, as fingerprint_of() gives it (NULL counts as empty).
inline constexpr std::string_view kFingerprintFunction = "dede2nuvok_fingerprint";
// That function over `columns` (column names, qualified as the statement needs).
std::string fingerprint_call(std::span<const std::string> columns);

class TargetFile {
public:
    TargetFile() = default;
    TargetFile(const TargetFile&) = delete;
    TargetFile& operator=(const TargetFile&) = delete;
    ~TargetFile() { close_target(); }

    // Opens the existing file at `path` (UTF-8) for reading and writing; no
    // file is created, so an empty path or a missing file gives false. A
    // file still open is closed first.
    bool open_target(std::string_view path);  // no [[nodiscard]]: a file that did not open fails what follows
    // Runs one or more statements separated by semicolons, stopping at the
    // first that fails; false then, or when no file is open.
    [[nodiscard]] bool exec_target(std::string_view sql);
    // One SELECT, its text parameters bound in order.
    TargetRows query_target(std::string_view sql, std::span<const std::string> parameters = {});
    // Closing rolls back a transaction left open.
    void close_target();

    [[nodiscard]] bool is_open() const { return db_ != nullptr; }
    // Nothing when the file is not open or the text does not prepare.
    Statement prepare(std::string_view sql);
    // True while a transaction is open on the connection.
    [[nodiscard]] bool in_transaction() const;
    // The rows the last INSERT, UPDATE or DELETE changed (for an UPDATE, the
    // rows it matched, even where the value stays the same).
    std::int64_t changes() const;
    // The rowid of the last row an INSERT added.
    std::int64_t last_insert_id() const;
    // SQLite's words about the last failure.
    std::string error() const;

private:
    sqlite3* db_ = nullptr;
};

}  // namespace dede::sqlite_target
