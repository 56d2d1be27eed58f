#pragma once
// What the steps of the site's other tables share (member groups, members,
// comments, guestbook messages, slides): reading a DedeCMS table in batches
// along its key, and placing each row by the migration map.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "site_run/step_helpers.h"

namespace dede::site_migration {

// Runs `select` (a SELECT ... FROM ... with or without a WHERE) in batches of
// the run's batch size along `key`, handing each batch to `batch` with the
// batch's keys listed for SQL; false when the source was lost or `batch`
// ended the run.
[[nodiscard]] bool keyed_batches(StepHelpers& helpers, const std::string& select, std::string_view key,
                                 const std::function<bool(ResultSet&, const std::string& keys)>& batch);

// One DedeCMS row of a mapped kind. Already there when the map names it with
// the same DedeCMS values (an updating run rewrites a changed one in place);
// else a new row, unless `held` says that a NuvokCMS row outside the map
// holds its place (a conflict). False when the target was lost.
struct KeyedRow {
    MapEntry entry;
    std::function<std::optional<InsertRow>()> row;
    std::string item;  // the item in a line about it
    bool held = false;
};
[[nodiscard]] bool place_row(StepHelpers& helpers, StepTracker& tracker,
                             const std::map<std::int64_t, StepHelpers::Mapped>& mapped, KeyedRow row);

// The step counted rows to read. A site without any asks the target
// nothing: a NuvokCMS site may lack the tables of what DedeCMS never had.
bool has_rows(const StepTracker& tracker);

// The count of a step over a DedeCMS table (prefix + `table`, then `where` when given).
std::function<std::optional<std::int64_t>()> table_count(StepHelpers& helpers, std::string_view table,
                                                         std::string_view where = {});

// The DedeCMS site has the table (prefix + `table`). A site without it (an
// optional module's, as the guestbook's) has nothing of it to move, and the
// run takes no step for it; a source that does not answer says no, and its
// first count then stops the run.
[[nodiscard]] bool has_table(const StepHelpers& helpers, std::string_view table);

// The NuvokCMS group of each DedeCMS rank value among the `mapped` member
// groups, by rank; nothing when the source was lost (member_groups_step.cpp).
[[nodiscard]] std::optional<std::map<std::int64_t, std::int64_t>> groups_by_rank(
    StepHelpers& helpers, const std::map<std::int64_t, StepHelpers::Mapped>& mapped);

}  // namespace dede::site_migration
