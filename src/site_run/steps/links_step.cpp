// Friend links: the whole flink table, each in the group of its link type;
// one is already there when the migration map names it (by flink's id). A
// link outside the map with its name and address is NuvokCMS's own: it
// stays, and the DedeCMS link goes in as a row of its own beside it.

#include "common/text.h"
#include "common/time_text.h"
#include "site_run/step_tracker.h"
#include "site_run/steps/steps.h"
#include "source/row_fillers.h"
#include "source/source_connection.h"
#include "source/staging_layouts.h"
#include "target_rows/link_tag_rows.h"

using namespace dede::step_kinds;

namespace dede::site_migration {

namespace {

// A link's NuvokCMS group is its DedeCMS link type, so that a converted
// block of one type ({nuvok:link gid=N}) shows the same links; a link
// without one goes to group 1, as the import button writes every link.
std::string link_group(std::string_view type) {
    const std::int64_t group = text_to_int(type);
    return std::to_string(group > 0 ? group : 1);
}

bool stream_links(StepHelpers& helpers, StepTracker& tracker) {
    // flink's own ids and link types (flinktype's ids), which the list does not show
    std::vector<std::int64_t> ids;
    std::vector<std::string> groups;
    const auto read =
        helpers.whole_table("flink", link_list_columns(),
                            [&ids, &groups](const ResultSet& result, StagingList& list, std::size_t row) {
                                fill_link_row(result, list, row);
                                ids.push_back(text_to_int(result.field_text("id")));
                                groups.push_back(link_group(result.field_text("typeid")));
                            });
    if (!read) return helpers.source_lost();
    const StagingList& list = *read;
    const auto mapped = helpers.mapped(kMapLink);
    const auto existing = helpers.target_rows_by_key(
        "SELECT name, link, id FROM zq_link WHERE " +
        MigrationMap::unmapped_condition(kMapLink, [&helpers](std::string_view text) {
            return helpers.context().target.value_text(text);
        }));
    if (!mapped || !existing) return helpers.target_unanswered();
    for (std::size_t row = 0; row < list.row_count(); ++row) {
        if (helpers.stopping()) return false;
        // The group counts only beside group 1, so that the entries of links
        // written before groups were kept still match.
        std::string taken_from = fingerprint(list, row);
        if (groups[row] != "1") {
            const std::string_view values[] = {taken_from, groups[row]};
            taken_from = fingerprint_of(values);
        }
        MapEntry entry = helpers.map_entry(kMapLink, ids[row], std::move(taken_from));
        const std::string item = "友情链接：" + list.cell(row, 0);
        if (const auto it = mapped->find(entry.dede_id); it != mapped->end()) {
            const auto rewritten = [&]() -> std::optional<InsertRow> {
                return link_row(list, row, current_time_text(), groups[row]);
            };
            if (!helpers.mapped_item(tracker, it->second, std::move(entry), rewritten, RowKind::link, "",
                                     item, ids[row]))
                return false;
            continue;
        }
        if (const auto held =
                existing->find(key_of(list.cell(row, 0), undo_quote_doubling(list.cell(row, 1))));
            held != existing->end())
            helpers.beside_own_row(tracker, entry.dede_id,
                                   "NUVOKCMS中已有同名友情链接：「" + undo_quote_doubling(list.cell(row, 0)) +
                                       "」" + undo_quote_doubling(list.cell(row, 1)) + "（ID " +
                                       std::to_string(held->second) + "）；织梦友情链接另写为一条");
        if (!helpers.write(tracker,
                           {link_row(list, row, current_time_text(), groups[row]), "", std::move(entry)},
                           RowKind::link, item, 0))
            return false;
    }
    return true;
}

}  // namespace

Step links_step(StepHelpers& helpers) {
    return {.count = helpers.source_count("SELECT count(*) AS n FROM " + helpers.prefix() + "flink"),
            .stream = [&helpers](StepTracker& tracker) { return stream_links(helpers, tracker); }};
}

}  // namespace dede::site_migration
