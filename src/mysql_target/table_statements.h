#pragma once
// The NuvokCMS MySQL tables as the resets create them (MyISAM, utf8). The
// statements live in sql/, where the sample-site script reads them too.

#include <string_view>

namespace dede::mysql_target {

std::string_view create_category_table();
std::string_view create_content_table();

}  // namespace dede::mysql_target
