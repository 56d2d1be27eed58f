// Member groups: each DedeCMS rank a member can hold (arcrank rows above 0;
// 0 and -1 are reading levels of documents) becomes a NuvokCMS member group
// whose level (gcode) is the rank, so levels compare as they did. A
// NuvokCMS group outside the map with the same level holds its place.

#include <array>

#include "common/text.h"
#include "common/time_text.h"
#include "site_run/steps/keyed_rows.h"
#include "site_run/steps/steps.h"
#include "source/site_queries.h"
#include "source/source_connection.h"

using namespace dede::step_kinds;

namespace dede::site_migration {

namespace {

constexpr std::string_view kGroupTable = "zq_member_group";
constexpr std::array<std::string_view, 10> kGroupColumns{
    "gcode",  "gname",       "description", "status",      "lscore",
    "uscore", "create_user", "update_user", "create_time", "update_time"};

constexpr std::string_view kRanks = "arcrank WHERE `rank` > 0";
constexpr std::string_view kMemberRanks = "`rank` > 0";

InsertRow group_row(const std::string& rank, const std::string& name) {
    const std::string now = current_time_text();
    return {kGroupTable, kGroupColumns, {rank, name, "", "1", "0", "0", "admin", "admin", now, now}};
}

bool stream_groups(StepHelpers& helpers, StepTracker& tracker) {
    if (!has_rows(tracker)) return true;
    const auto mapped = helpers.mapped(kMapMemberGroup);
    if (!mapped) return helpers.target_unanswered();
    const auto held =
        helpers.target_keys("SELECT gcode FROM zq_member_group WHERE " +
                            MigrationMap::unmapped_condition(kMapMemberGroup, [&](std::string_view v) {
                                return helpers.context().target.value_text(v);
                            }));
    if (!held) return helpers.target_unanswered();
    return keyed_batches(
        helpers, "SELECT id, `rank`, membername FROM " + helpers.prefix() + std::string(kRanks), "id",
        [&](ResultSet& rows, const std::string&) {
            for (bool more = rows.first_row(); more; more = rows.next_row()) {
                const std::string rank = std::to_string(text_to_int(rows.field_text("rank")));
                const std::string name(rows.field_text("membername"));
                const std::array<std::string_view, 2> values{rank, name};
                KeyedRow row{helpers.map_entry(kMapMemberGroup, text_to_int(rows.field_text("id")),
                                               fingerprint_of(values)),
                             [rank, name]() -> std::optional<InsertRow> { return group_row(rank, name); },
                             "会员组：" + name, held->contains(rank)};
                if (!place_row(helpers, tracker, *mapped, std::move(row))) return false;
            }
            return true;
        });
}

}  // namespace

Step member_groups_step(StepHelpers& helpers) {
    return {.count = table_count(helpers, "arcrank", kMemberRanks),
            .stream = [&helpers](StepTracker& tracker) { return stream_groups(helpers, tracker); }};
}

// The NuvokCMS group of each DedeCMS rank value among the `mapped` groups,
// by rank; nothing when the source was lost.
std::optional<std::map<std::int64_t, std::int64_t>> groups_by_rank(
    StepHelpers& helpers, const std::map<std::int64_t, StepHelpers::Mapped>& mapped) {
    std::map<std::int64_t, std::int64_t> groups;
    if (mapped.empty()) return groups;
    std::optional<ResultSet> ranks =
        helpers.context().source.select("SELECT id, `rank` FROM " + helpers.prefix() + std::string(kRanks));
    if (!ranks) return std::nullopt;
    for (bool more = ranks->first_row(); more; more = ranks->next_row())
        if (const auto it = mapped.find(text_to_int(ranks->field_text("id"))); it != mapped.end())
            groups.emplace(text_to_int(ranks->field_text("rank")), it->second.nuvok_id);
    return groups;
}

}  // namespace dede::site_migration
