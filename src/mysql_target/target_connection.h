#pragma once
// The connection to the NuvokCMS MySQL database: the five boxes of the
// window, read again by every operation; one connection per operation (per id
// batch in the URL listing), closed when the object goes away.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "source/source_connection.h"
#include "source/source_flow.h"
#include "source/source_settings.h"

namespace dede {

class Form;

namespace mysql_target {

// 编辑框19 host, 编辑框20 account, 编辑框21 password, 编辑框22 database,
// 编辑框24 port. An empty box leaves that setting to the client library.
SourceSettings read_target_settings(const Form& form);

// Connects with the boxes' settings, counting the rows an UPDATE matched as
// its affected rows, and prepares the session: UTF-8 through
// the client library, and a sql_mode that is not strict, since the writers'
// INSERTs leave out columns that have no default (def1..def3, picstitle) and
// a strict server (the default since MySQL 5.7 and MariaDB 10.2) refuses them.
// Nothing when the server cannot be reached, refuses the login or speaks no
// UTF-8; `failure`, when given, then says why.
[[nodiscard]] std::optional<SourceConnection> connect_target(const SourceSettings& settings,
                                                             ConnectFailure* failure = nullptr);

inline constexpr std::string_view kTargetPortRefused =
    "nuvokcms数据库端口只能填写1到65535之间的整数，例如 3306";
inline constexpr std::string_view kTargetPasswordRefused =
    "nuvokcms数据库密码不能含有空字符（NUL），请重新填写。";

// Shows the message that refuses the target boxes' settings (a port that is
// not a whole number from 1 to 65535, a password holding a NUL character);
// false then, and nothing is connected.
[[nodiscard]] bool check_target_settings(Form& form, const SourceSettings& settings);

// The target connection of a button: the boxes read and checked, a
// connection that cannot be made logged and shown; nothing on either.
[[nodiscard]] std::optional<SourceConnection> connect_target_or_report(Form& form);

// The server takes a packet only when it is shorter than its
// max_allowed_packet, and the packet holds the command byte beside the
// statement.
inline constexpr std::uint64_t kPacketBytesBesideStatement = 2;

// The largest statement the server takes, in bytes (its max_allowed_packet
// less kPacketBytesBesideStatement); 0 when it did not say. A larger one
// makes the server drop the connection.
std::uint64_t largest_statement(SourceConnection& connection);

// Sends one SELECT and keeps its whole result; nothing when it was refused.
[[nodiscard]] std::optional<ResultSet> query_target(SourceConnection& connection, std::string_view select);

// The server's warnings about the last statement.
struct StatementWarnings {
    // The columns whose values the server cut or adjusted (too long for the
    // column, a character the column cannot hold, a number or time it could
    // not read), each once, in the order of the warnings.
    std::vector<std::string> adjusted_columns;
    // Every such warning as the row it names (1 for a statement's first row,
    // 0 when it names none) and its column, in the order of the warnings.
    std::vector<std::pair<std::size_t, std::string>> adjusted_at;
    // Warnings that name no value, such as "Field 'def1' doesn't have a
    // default value" for a column the INSERT leaves out.
    unsigned naming_no_column = 0;
};
// After a statement that failed the client library has no count of them,
// so they are read whatever it says (`failed`).
StatementWarnings read_warnings(SourceConnection& connection, bool failed = false);

// The column a server warning names ("... for column 'x' at row 1", or
// "... for column `db`.`table`.`x` at row 1"); nothing when it names none.
[[nodiscard]] std::optional<std::string> warned_column(std::string_view warning);
// The row a server warning names ("... at row 3"); nothing when it names none.
[[nodiscard]] std::optional<std::size_t> warned_row(std::string_view warning);

// Whether a failed statement leaves the rows it wrote before failing in
// `table` (MyISAM and other engines without transactions); true when the
// server does not say, the careful answer.
[[nodiscard]] bool keeps_partial_statements(SourceConnection& connection, std::string_view table);
// The rows of `table`; nothing when the server did not answer.
[[nodiscard]] std::optional<std::int64_t> table_rows(SourceConnection& connection, std::string_view table);

}  // namespace mysql_target
}  // namespace dede
