#pragma once
// The scripts that drop and recreate the two NuvokCMS tables of a SQLite
// file, empty, with their indexes, and that make the run's other tables.

#include <string_view>

namespace dede::sqlite_target {

std::string_view category_reset_script();
std::string_view content_reset_script();
// The other tables the whole-site run writes, made where they are missing.
std::string_view written_tables_script();

}  // namespace dede::sqlite_target
