#pragma once
// The NuvokCMS MySQL tables as the resets create them (MyISAM, utf8). The
// statements live in sql/, where the sample-site script reads them too.

#include <string>
#include <string_view>

namespace dede {
class SourceConnection;
}

namespace dede::mysql_target {

std::string_view create_category_table();
std::string_view create_content_table();

// Drops and recreates both tables, as the two reset buttons do; the failure's
// message, or empty text.
std::string reset_both_tables(SourceConnection& connection);

}  // namespace dede::mysql_target
