#pragma once
// The whole-site run's writer into a NuvokCMS MySQL database: the buttons'
// row core on one connection, behind the one writer interface. INSERTs that
// name their ids are held back and sent as INSERTs of many rows (up to
// kRowsPerStatement, under max_allowed_packet) before any other statement; a
// row's outcome is final once its statement is sent. A lost connection is
// made again once, and the rows sent again on it when they did not land, as
// the buttons do.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mysql_target/row_writer.h"
#include "source/source_connection.h"
#include "source/source_settings.h"
#include "target_rows/extended_fields.h"
#include "target_rows/target_writer.h"

namespace dede {
class ExecutionLog;
}

namespace dede::mysql_target {

inline constexpr std::size_t kRowsPerStatement = 1000;

class SiteWriter : public TargetWriter {
public:
    SiteWriter(SourceSettings settings, ExecutionLog& log) : settings_(std::move(settings)), log_(log) {
        core_.log_row_errors(true);
    }
    ~SiteWriter() override { close(); }

    [[nodiscard]] bool open() override;
    void write(const PlannedRow& row, RowKind kind, std::string_view item) override;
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
        return "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE()";
    }
    std::string column_names_statement(std::string_view table) const override {
        return "SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND "
               "TABLE_NAME = " +
               value_text(table) + " ORDER BY ORDINAL_POSITION";
    }
    std::string_view extended_field_column(int type) const override {
        return extended_field_column_type(type, ColumnDialect::mysql);
    }
    [[nodiscard]] bool url_names_by_filename() const override { return false; }
    std::string_view version_statement() const override { return "SELECT VERSION()"; }
    [[nodiscard]] bool lost() const override { return lost_; }
    const std::string& error() const override { return lock_lost() ? lock_watch_.lost() : error_; }

private:
    SourceSettings settings_;
    ExecutionLog& log_;
    std::optional<RunConnection> connection_;
    RowCore core_;
    // Sends the rows held back.
    void flush();
    // A content table that is empty when the run first writes into it is
    // filled as a restore fills it: its plain indexes are disabled and built
    // once from all its rows when the step ends, not row by row. A table that
    // is not empty gets them enabled, in case a killed run left them off.
    void prepare_keys(const PlannedRow& row);
    void enable_keys();
    enum class Keys { undecided, disabled, as_they_are };
    Keys content_keys_ = Keys::undecided;
    // The connection is lost (and lost_ says so) or was never made.
    [[nodiscard]] bool gone();
    // Gives `lock_held`; the writer is lost once the run's lock is.
    [[nodiscard]] bool may_write(bool lock_held);
    void settle(RowReport report);
    std::vector<PlannedMysqlRow> held_;
    RowKind held_kind_ = RowKind::content;
    std::vector<RowOutcome> settled_;  // each row is final once sent
    bool lost_ = false;
    std::string error_;
};

}  // namespace dede::mysql_target
