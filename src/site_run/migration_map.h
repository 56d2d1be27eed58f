#pragma once
// The migration map's second fingerprint: that of each NuvokCMS row as the
// run left it. The SQLite writer takes it with each entry, from the row just
// written, and the MySQL writer with the entries of rows it sends many to a
// statement; once a step has written its rows, the run records it for every
// entry still without one (rows sent one by one to MySQL, rows taken into the
// map). The
// verification and the rollback compare it with the row as it is now to tell
// a row changed in NuvokCMS since.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "target_rows/map_entry.h"
#include "target_rows/target_writer.h"

namespace dede::site_migration {

// The fingerprint of a row of `table` (named `alias` in the statement) as an
// SQL expression over its checked columns.
std::string row_fingerprint_sql(const TargetWriter& target, const MapTable& table, std::string_view alias);

// Gives every entry without a NuvokCMS fingerprint the fingerprint of its row
// as it is now; false when the target failed (error() says why).
bool record_nuvok_fingerprints(TargetWriter& target);

// Takes the fingerprints of the rows of `table` at `ids` again, where the map
// names them: the run itself changed those rows after it wrote them (the
// files command's addresses). False when the target failed.
bool refresh_nuvok_fingerprints(TargetWriter& target, std::string_view table,
                                const std::vector<std::int64_t>& ids);

// Drops the entries of the rows a fresh start removes: all but the friend
// links'. False when the target failed.
bool forget_reset_rows(TargetWriter& target);

// Adds the NuvokCMS fingerprint's column to a map made before it existed;
// false when the target failed.
bool upgrade_map(TargetWriter& target);

}  // namespace dede::site_migration
