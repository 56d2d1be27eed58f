/*
 * Rows enter through write(), which keeps one RowWriter for the current row kind; their outcomes
 * gather in settled_ until settled() takes them. commit() finishes that writer, execute() does the
 * same before its own statement, and select() asks on the same connection, so it sees rows not yet
 * committed. open() has to succeed before any of this. When the run lock is found lost, write()
 * and execute() drop the writer and close the file, after which lost() is true.
 */
#pragma once
// The whole-site run's writer into a NuvokCMS SQLite file: the buttons' row
// writer, in transactions of up to 10,000 rows or a second, behind the one
// writer interface.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sqlite_target/row_writer.h"
#include "sqlite_target/sqlite_file.h"
#include "target_rows/extended_fields.h"
#include "target_rows/target_writer.h"

namespace dede {
class ExecutionLog;
}

namespace dede::sqlite_target {

class SiteWriter : public TargetWriter {
public:
    SiteWriter(std::filesystem::path file, ExecutionLog& log) : path_(std::move(file)), log_(log) {}
    ~SiteWriter() override { close(); }

    [[nodiscard]] bool open() override;
    void write(const PlannedRow& row, RowKind kind, std::string_view item) override;
    // The exchange leaves settled_ empty, so an outcome is handed over once.
    std::vector<RowOutcome> settled() override { return std::exchange(settled_, {}); }
    [[nodiscard]] bool commit() override;
    void close() override;
    [[nodiscard]] std::optional<TextRows> select(std::string_view statement) override;
    std::string value_text(std::string_view value) const override;
    std::string fingerprint_sql(std::span<const std::string> columns) const override;
    [[nodiscard]] bool execute(std::string_view statement) override;
    [[nodiscard]] bool reset_tables() override;
    [[nodiscard]] bool create_written_tables() override;
    std::string table_exists_statement(std::string_view table) const override;
    std::string table_names_statement() const override {
        return "SELECT name FROM sqlite_master WHERE type = 'table'";
    }
    std::string column_names_statement(std::string_view table) const override {
        return "SELECT name FROM pragma_table_info(" + value_text(table) + ")";
    }
    std::string_view extended_field_column(int type) const override {
        return extended_field_column_type(type, ColumnDialect::sqlite);
    }
    [[nodiscard]] bool url_names_by_filename() const override { return true; }
    std::string_view version_statement() const override { return "SELECT 'SQLite ' || sqlite_version()"; }
    // Also true before open() has succeeded and after close(), since both leave no open file.
    [[nodiscard]] bool lost() const override { return !file_.is_open() || lock_lost(); }
    // A success does not clear error_, so read it only after a call that failed.
    const std::string& error() const override { return lock_lost() ? lock_watch_.lost() : error_; }

private:
    // The run's lock is lost: the row fails, and nothing more is written.
    void lose_to_lock();

    std::filesystem::path path_;
    ExecutionLog& log_;
    TargetFile file_;
    // Works on file_, so close() resets it before closing the file.
    std::optional<RowWriter> writer_;
    std::optional<RowKind> kind_;
    std::vector<RowOutcome> settled_;
    std::string error_;
};

}  // namespace dede::sqlite_target
