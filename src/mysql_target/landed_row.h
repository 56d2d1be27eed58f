#pragma once
// Whether a row landed. When the answer to an INSERT is lost with its
// connection, the server may have applied the row all the same; after the
// connection is made again the row is looked for, and sent again only when
// it is not there, so that a lost answer never doubles a row.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "target_rows/target_row.h"

namespace dede {
class SourceConnection;
}

namespace dede::mysql_target {

class LandedRows {
public:
    // A row the server applied, at the id it got: a row of the same table
    // looked for later by its values must lie above it.
    void written(const PlannedRow& row, std::uint64_t id);

    // Asked on the new connection: the id of the row when the server applied
    // it before the connection was lost; nothing when it did not, or when
    // sending it again changes nothing (an UPDATE, a REPLACE). A row that
    // names its id is looked for by that id. A row of the whole-site run
    // (one with a map entry) is looked for by its table's keys among the
    // rows the map gives to no item of its kind, above what its table held
    // when it was recorded as sent: a category by its code, a content row by
    // category code and title, a link by name and address, a member group
    // by its level, a member by its login name.
    // Any other row is looked for by all of its values, above the last row
    // written into its table.
    [[nodiscard]] std::optional<std::int64_t> landed(SourceConnection& connection,
                                                     const PlannedRow& row) const;

private:
    std::map<std::string, std::int64_t, std::less<>> last_id_;  // by table
};

}  // namespace dede::mysql_target
