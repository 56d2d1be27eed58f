// Tags: written onto the items by their DedeCMS ids, in batches of items,
// only onto rows the migration map links to their item: a row outside the
// map at an item's id is a conflict and keeps its own tags.

#include "common/text.h"
#include "site_run/step_tracker.h"
#include "site_run/steps/steps.h"
#include "source/row_fillers.h"
#include "source/site_queries.h"
#include "source/staging_layouts.h"
#include "target_rows/link_tag_rows.h"

namespace dede::site_migration {

namespace {

// The rows at the ids a batch of tags names: true when the map links the
// row to its item, false when it lies outside the map.
std::optional<std::map<std::int64_t, bool>> item_places(StepHelpers& helpers, const StagingList& list) {
    std::set<std::int64_t> ids;
    for (std::size_t row = 0; row < list.row_count(); ++row) ids.insert(text_to_int(tag_log_id(list, row)));
    std::map<std::int64_t, bool> places;
    if (ids.empty()) return places;
    const std::string listed = joined_ids(std::vector<std::int64_t>(ids.begin(), ids.end()));
    TargetWriter& target = helpers.context().target;
    const auto rows = target.select("SELECT id FROM zq_content WHERE id in (" + listed + ")");
    const auto linked = helpers.map().items_at_own_ids(listed);
    if (!rows || !linked) return std::nullopt;
    for (const auto& row : *rows) places[text_to_int(row.at(0))] = false;
    for (const std::int64_t id : *linked) places[id] = true;
    return places;
}

bool stream_tags(StepHelpers& helpers, StepTracker& tracker) {
    RunContext& c = helpers.context();
    // Batches of items, each with all of its tags, so that an item's tags
    // build up within one batch and nothing is kept from one batch to the next.
    // -1: an aid of 0 is listed (and fails) as in the whole-table listing.
    std::int64_t after = -1;
    while (true) {
        if (helpers.stopping()) return false;
        std::optional<ResultSet> end =
            c.source.select(tag_batch_end_statement(helpers.prefix(), after, c.tag_batch_items));
        if (!end) return helpers.source_lost();
        const std::int64_t last = end->first_row() ? text_to_int(end->field_text("n")) : 0;
        end.reset();
        std::optional<ResultSet> result = c.source.select(tag_batch_statement(helpers.prefix(), after, last));
        if (!result) return helpers.source_lost();
        StagingList list(tag_list_columns());
        for (bool more = result->first_row(); more; more = result->next_row())
            fill_tag_row(*result, list, list.add_row());
        result.reset();
        const auto places = item_places(helpers, list);
        if (!places) return helpers.target_unanswered();
        TagUpdates tags;
        for (std::size_t row = 0; row < list.row_count(); ++row) {
            if (helpers.stopping()) return false;
            const std::string id = tag_log_id(list, row);
            if (const auto it = places->find(text_to_int(id)); it != places->end() && !it->second) {
                helpers.conflict(tracker, text_to_int(id));
                continue;
            }
            if (!helpers.write(tracker, {tags.next(list, row), id}, RowKind::tag, "原内容ID为：" + id,
                               text_to_int(id)))
                return false;
        }
        if (last == 0) return true;
        after = last;
    }
}

}  // namespace

Step tags_step(StepHelpers& helpers) {
    return {.count = helpers.source_count("SELECT count(*) AS n FROM " + helpers.prefix() + "taglist"),
            .stream = [&helpers](StepTracker& tracker) { return stream_tags(helpers, tracker); }};
}

}  // namespace dede::site_migration
