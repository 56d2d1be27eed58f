#pragma once
// The NuvokCMS MySQL tables as the resets create them (MyISAM, utf8). The
// statements live in sql/, where the sample-site script reads them too.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dede {
class SourceConnection;
}

namespace dede::mysql_target {

std::string_view create_category_table();
std::string_view create_content_table();
// The other tables the whole-site run writes (friend links, the site's
// settings), each made only where it is missing.
std::span<const std::string_view> create_written_tables();

enum class ResetTables { category, content, both };

// One statement of a reset, with the message the reset ends with when the
// server refuses it.
struct ResetStatement {
    std::string sql;
    std::string_view failed;
};

// A reset puts the new empty tables in place in one step, so that a reset
// cut short (a killed program, a lost connection) leaves either the old
// tables or the new ones, never none: the leftovers of such a reset are
// dropped, the empty tables built under names of their own, then one RENAME
// TABLE moves the old tables aside and the new ones in, and the old ones
// are dropped. Nothing when the server did not say which tables exist.
[[nodiscard]] std::optional<std::vector<ResetStatement>> reset_statements(SourceConnection& connection,
                                                                          ResetTables tables);

// Runs the reset; the message of the statement that failed, or empty text.
std::string reset_tables(SourceConnection& connection, ResetTables tables);

// Both tables, as the whole-site run's fresh start does.
inline std::string reset_both_tables(SourceConnection& connection) {
    return reset_tables(connection, ResetTables::both);
}

}  // namespace dede::mysql_target
