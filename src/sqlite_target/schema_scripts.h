#pragma once
// The scripts that drop and recreate the two NuvokCMS tables of a SQLite
// file, empty, with their indexes.

#include <string_view>

namespace dede::sqlite_target {

std::string_view category_reset_script();
std::string_view content_reset_script();

}  // namespace dede::sqlite_target
