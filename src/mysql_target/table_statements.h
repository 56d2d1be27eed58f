#pragma once
// The NuvokCMS MySQL tables as the resets create them.

#include <string_view>

namespace dede::mysql_target {

// CREATE TABLE statements of zq_content_sort and zq_content (MyISAM, utf8).
extern const std::string_view kCreateCategoryTable;
extern const std::string_view kCreateContentTable;

}  // namespace dede::mysql_target
