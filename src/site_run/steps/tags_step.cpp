// Tags: written onto the items in batches of items, only onto rows the
// migration map links to their item, at the id the run gave it: with kept ids
// a row outside the map at an item's id is a conflict and keeps its own tags;
// with new ids a tag whose item the map does not name fails with that reason.

#include "common/text.h"
#include "site_run/step_tracker.h"
#include "site_run/steps/steps.h"
#include "source/row_fillers.h"
#include "source/site_queries.h"
#include "source/staging_layouts.h"
#include "target_rows/link_tag_rows.h"

namespace dede::site_migration {

namespace {

constexpr std::string_view kItemNotMigrated = "其内容不在NUVOKCMS中（未迁移）";

// Where the tags of a batch go, by DedeCMS id.
struct ItemPlaces {
    // With kept ids, the rows at the ids the batch names: true when the map
    // links the row to its item, false when it lies outside the map.
    std::map<std::int64_t, bool> own;
    // With new ids, the NuvokCMS id of each item the map names.
    std::map<std::int64_t, std::int64_t> given;
    // The rows changed in NuvokCMS since the run wrote them, by NuvokCMS id:
    // their tags are the webmaster's.
    std::set<std::int64_t> edited;
};

bool find_edited(StepHelpers& helpers, ItemPlaces& places, std::vector<std::int64_t> rows) {
    const auto own = helpers.map().own_rows("zq_content", rows, helpers.context().run_number);
    if (!own) return false;
    for (const auto& [id, changed] : *own)
        if (changed) places.edited.insert(id);
    return true;
}

std::optional<ItemPlaces> item_places(StepHelpers& helpers, const StagingList& list) {
    std::set<std::int64_t> ids;
    for (std::size_t row = 0; row < list.row_count(); ++row) ids.insert(text_to_int(tag_log_id(list, row)));
    ItemPlaces places;
    if (ids.empty()) return places;
    const std::string listed = joined_ids(std::vector<std::int64_t>(ids.begin(), ids.end()));
    if (!helpers.options().keep_ids) {
        auto given = helpers.map().items_of(listed);
        if (!given) return std::nullopt;
        places.given = std::move(*given);
        std::vector<std::int64_t> rows;
        for (const auto& [item, row] : places.given) rows.push_back(row);
        if (!find_edited(helpers, places, std::move(rows))) return std::nullopt;
        return places;
    }
    TargetWriter& target = helpers.context().target;
    const auto rows = target.select("SELECT id FROM zq_content WHERE id in (" + listed + ")");
    const auto linked = helpers.map().items_at_own_ids(listed);
    if (!rows || !linked) return std::nullopt;
    for (const auto& row : *rows) places.own[text_to_int(row.at(0))] = false;
    for (const std::int64_t id : *linked) places.own[id] = true;
    if (!find_edited(helpers, places, std::vector<std::int64_t>(linked->begin(), linked->end())))
        return std::nullopt;
    return places;
}

// An update: the items of DedeCMS ids in (after, last] (to the end when
// `last` is 0) whose tags DedeCMS removed lose them in NuvokCMS too, unless
// the webmaster changed the row since.
bool remove_dropped_tags(StepHelpers& helpers, StepTracker& tracker, const StagingList& list,
                         std::int64_t after, std::int64_t last) {
    std::set<std::int64_t> tagged;
    for (std::size_t row = 0; row < list.row_count(); ++row)
        tagged.insert(text_to_int(tag_log_id(list, row)));
    const auto items = helpers.map().items_with_tags(after, last);
    if (!items) return helpers.target_unanswered();
    std::vector<std::int64_t> rows;
    for (const auto& [item, row] : *items)
        if (!tagged.contains(item)) rows.push_back(row);
    ItemPlaces places;
    if (!find_edited(helpers, places, rows)) return helpers.target_unanswered();
    std::vector<std::int64_t> cleared;
    for (const std::int64_t row : rows)
        if (!places.edited.contains(row)) cleared.push_back(row);
    return helpers.rewriting("zq_content", cleared, [&] {
        for (const auto& [item, row] : *items) {
            if (tagged.contains(item) || places.edited.contains(row)) continue;
            if (!helpers.write(tracker, {UpdateRow{"zq_content", "tags", "", row}, std::to_string(item)},
                               RowKind::tag, "原内容ID为：" + std::to_string(item), item))
                return false;
        }
        return true;
    });
}

// One batch's tags onto the items, one statement an item: its last row
// carries all of its tags.
bool write_tags(StepHelpers& helpers, StepTracker& tracker, const StagingList& list,
                const ItemPlaces& places) {
    TagUpdates tags(kTagRunMissingItem);
    std::map<std::int64_t, std::size_t> last_row;  // of each item in the batch
    for (std::size_t row = 0; row < list.row_count(); ++row)
        last_row[text_to_int(tag_log_id(list, row))] = row;
    for (std::size_t row = 0; row < list.row_count(); ++row) {
        if (helpers.stopping()) return false;
        const std::string id = tag_log_id(list, row);
        std::optional<std::int64_t> nuvok_id;
        if (!helpers.options().keep_ids) {
            const auto it = places.given.find(text_to_int(id));
            if (it == places.given.end()) {
                helpers.fail(tracker, text_to_int(id), std::string(kItemNotMigrated));
                continue;
            }
            nuvok_id = it->second;
        } else if (const auto it = places.own.find(text_to_int(id)); it != places.own.end() && !it->second) {
            helpers.conflict(tracker, text_to_int(id));
            continue;
        }
        UpdateRow update = tags.next(list, row, nuvok_id);
        if (places.edited.contains(update.id)) {
            tracker.add_already_there();
            continue;
        }
        if (last_row.at(text_to_int(id)) != row) {
            helpers.superseded(tracker);
            continue;
        }
        if (!helpers.write(tracker, {std::move(update), id}, RowKind::tag, "原内容ID为：" + id,
                           text_to_int(id)))
            return false;
    }
    return true;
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
        // The run's own rows of the batch that NuvokCMS did not change.
        std::vector<std::int64_t> rewritten;
        for (const auto& [id, linked] : places->own)
            if (linked && !places->edited.contains(id)) rewritten.push_back(id);
        for (const auto& [item, row] : places->given)
            if (!places->edited.contains(row)) rewritten.push_back(row);
        if (!helpers.rewriting("zq_content", rewritten,
                               [&] { return write_tags(helpers, tracker, list, *places); }))
            return false;
        if (c.update && !remove_dropped_tags(helpers, tracker, list, after, last)) return false;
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
