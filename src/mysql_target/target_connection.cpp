#include "mysql_target/target_connection.h"

#include <algorithm>
#include <charconv>

#include "common/form.h"
#include "common/text.h"
#include "mysql_target/value_literal.h"

namespace dede::mysql_target {

namespace {
// Not strict, and without NO_BACKSLASH_ESCAPES, which value_literal relies on.
constexpr std::string_view kSessionMode = "SET SESSION sql_mode = ''";
constexpr std::string_view kSessionWarnings = "SET SESSION max_error_count = 65535";
}  // namespace

SourceSettings read_target_settings(const Form& form) {
    SourceSettings settings;
    settings.host = form.text("编辑框19");
    settings.account = form.text("编辑框20");
    settings.password = form.text("编辑框21");
    settings.database = form.text("编辑框22");
    settings.port = port_from_text(form.text("编辑框24"));
    settings.io_timeout_seconds = io_timeout_seconds();
    return settings;
}

bool check_target_settings(Form& form, const SourceSettings& settings) {
    switch (login_problem(settings)) {
        case LoginProblem::port:
            form.message(kTargetPortRefused);
            return false;
        case LoginProblem::password:
            form.message(kTargetPasswordRefused);
            return false;
        case LoginProblem::none:
            return true;
    }
    return true;
}

std::optional<SourceConnection> connect_target_or_report(Form& form) {
    const SourceSettings settings = read_target_settings(form);
    if (!check_target_settings(form, settings)) return std::nullopt;
    ConnectFailure failure;
    std::optional<SourceConnection> connection = connect_target(settings, &failure);
    if (!connection) report_connect_failure(form, failure);
    return connection;
}

std::optional<SourceConnection> connect_target(const SourceSettings& settings, ConnectFailure* failure) {
    // Matched rows, so that a tag UPDATE that sets the tags an item already
    // has still counts as having found its item.
    std::optional<SourceConnection> connection =
        SourceConnection::open(settings, AffectedRows::matched, failure);
    if (!connection) return std::nullopt;
    // Values are escaped for UTF-8: a session in another character set could
    // read a quote or a backslash as part of a character, so it is not used.
    if (!connection->use_utf8_character_set()) {
        if (failure) *failure = connection->failure();
        return std::nullopt;
    }
    // Not looked at: a server that refuses it is still usable, and the rows
    // it then refuses show up as the writers' failure lines.
    static_cast<void>(connection->execute(kSessionMode));
    // An INSERT of many rows may cut values in many of them: the server keeps
    // every warning, not its first 64, so each row gets its line.
    static_cast<void>(connection->execute(kSessionWarnings));
    return connection;
}

std::optional<ResultSet> query_target(SourceConnection& connection, std::string_view select) {
    if (!connection.execute(select)) return std::nullopt;
    return connection.store_result();
}

std::uint64_t largest_statement(SourceConnection& connection) {
    std::optional<ResultSet> result = query_target(connection, "SELECT @@max_allowed_packet AS m");
    if (!result || !result->next_row()) return 0;
    const std::string_view text = result->field_text("m");
    std::uint64_t bytes = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), bytes);
    if (error != std::errc() || end != text.data() + text.size() || bytes <= kPacketBytesBesideStatement)
        return 0;
    return bytes - kPacketBytesBesideStatement;
}

StatementWarnings read_warnings(SourceConnection& connection, bool failed) {
    StatementWarnings warnings;
    if (!failed && connection.warning_count() == 0) return warnings;
    std::optional<ResultSet> result = query_target(connection, "SHOW WARNINGS");
    if (!result) return warnings;
    while (result->next_row()) {
        const std::string_view message = result->field_text("Message");
        std::optional<std::string> column = warned_column(message);
        std::vector<std::string>& columns = warnings.adjusted_columns;
        if (!column) {
            ++warnings.naming_no_column;
            continue;
        }
        warnings.adjusted_at.emplace_back(warned_row(message).value_or(0), *column);
        if (std::find(columns.begin(), columns.end(), *column) == columns.end())
            columns.push_back(std::move(*column));
    }
    return warnings;
}

std::optional<std::string> warned_column(std::string_view warning) {
    // The last mention wins: an "Incorrect string value" warning quotes the
    // value itself before the column, and the value may hold anything.
    constexpr std::string_view kMarker = " for column ";
    const std::size_t marker = warning.rfind(kMarker);
    if (marker == std::string_view::npos) return std::nullopt;
    std::string_view rest = warning.substr(marker + kMarker.size());
    const std::size_t row = rest.rfind(" at row ");
    if (row != std::string_view::npos) rest = rest.substr(0, row);
    if (rest.size() < 2) return std::nullopt;
    const char quote = rest.back();
    if (quote != '\'' && quote != '`') return std::nullopt;
    rest.remove_suffix(1);
    const std::size_t open = rest.rfind(quote);
    if (open == std::string_view::npos) return std::nullopt;
    return std::string(rest.substr(open + 1));
}

}  // namespace dede::mysql_target

namespace dede::mysql_target {

std::optional<std::size_t> warned_row(std::string_view warning) {
    constexpr std::string_view kMarker = " at row ";
    const std::size_t marker = warning.rfind(kMarker);
    if (marker == std::string_view::npos) return std::nullopt;
    const std::string_view digits = warning.substr(marker + kMarker.size());
    std::size_t row = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), row);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return row;
}

bool keeps_partial_statements(SourceConnection& connection, std::string_view table) {
    std::optional<ResultSet> result =
        query_target(connection,
                     "SELECT ENGINE AS e FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() "
                     "AND TABLE_NAME = " +
                         value_literal(table));
    if (!result || !result->next_row()) return true;
    return result->field_text("e") != "InnoDB";
}

std::optional<std::int64_t> table_rows(SourceConnection& connection, std::string_view table) {
    std::optional<ResultSet> result =
        query_target(connection, "SELECT COUNT(*) AS n FROM " + std::string(table));
    if (!result || !result->next_row()) return std::nullopt;
    const std::string_view text = result->field_text("n");
    std::int64_t rows = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), rows);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return rows;
}

}  // namespace dede::mysql_target
