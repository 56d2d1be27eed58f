#pragma once
// What a target database holds, told by its tables' names: nothing yet,
// NuvokCMS's tables, or another program's. A run writes only into the first
// two, so a database picked by mistake (another program's, or DedeCMS's own)
// is never filled with a site.

#include <span>
#include <string>

namespace dede {

enum class TargetContents { empty, nuvokcms, foreign };

// The tables of the database, in any order; the run's own map and the
// database's internal tables count as nothing.
TargetContents contents_of(std::span<const std::string> tables);

// A few of the tables, for a message that says what the database is:
// "a、b、c 等 12 个".
std::string some_tables(std::span<const std::string> tables);

}  // namespace dede
