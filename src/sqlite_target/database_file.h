#pragma once
// Whether a path names a file that can be a NuvokCMS SQLite database, told
// before anything opens it: SQLite opens a text file or a device without a
// word and fails only at the first statement, and a run's lock and log would
// already lie beside it by then.

#include <filesystem>
#include <string>

namespace dede::sqlite_target {

// Empty when the path is an SQLite database or an empty file; otherwise why
// not, naming the path and what it is, in the user's words.
std::string database_file_refusal(const std::filesystem::path& file);

}  // namespace dede::sqlite_target
