// A content kind (a channel or a custom model): its archives in id batches,
// each row planned as the import button plans it. An item is already there
// when the migration map names it; with keep_ids, a row at its id outside the
// map is NuvokCMS's own, whatever it holds: a conflict that stays untouched
// (the item keeps its id or its old addresses would lead elsewhere).

#include "common/text.h"
#include "common/time_text.h"
#include "site_files/file_addresses.h"
#include "site_run/content_batch.h"
#include "site_run/read_ahead.h"
#include "site_run/step_tracker.h"
#include "site_run/steps/steps.h"
#include "source/row_fillers.h"
#include "source/site_queries.h"
#include "source/sql_inputs.h"
#include "source/staging_layouts.h"
#include "target_rows/content_row_planner.h"
#include "target_rows/content_rows.h"
#include "target_rows/stored_text.h"
#include "target_rows/target_row.h"

using namespace dede::site_profile;

namespace dede::site_migration {

namespace {

// A batch as the query button lists it, with each row's fingerprint, taken
// on the reading thread too. The click count moves with every visit to the
// live site: it says nothing about whether the item changed.
struct ContentBatch {
    StagingList list;
    std::vector<std::string> fingerprints;
};

// An update: the items the run wrote that DedeCMS withdrew since (no longer
// published, their addon row gone) are hidden in NuvokCMS too, unless the
// webmaster changed them since.
bool withdraw_items(StepHelpers& helpers, StepTracker& tracker, const ContentKind& kind) {
    RunContext& c = helpers.context();
    const auto chosen = archive_selection(kind);
    if (!chosen) return true;
    for (std::int64_t after = 0;;) {
        if (helpers.stopping()) return false;
        std::optional<ResultSet> rows =
            c.source.select(archive_census_statement(helpers.prefix(), *chosen, after, c.batch_size));
        if (!rows) return helpers.source_lost();
        if (rows->row_count() == 0) return true;
        std::string ids;
        for (bool more = rows->first_row(); more; more = rows->next_row()) {
            after = text_to_int(rows->field_text("id"));
            if (text_to_int(rows->field_text("arcrank")) != 0 || rows->field_text("aid").empty())
                (ids.empty() ? ids : ids += ',') += std::to_string(after);
        }
        if (ids.empty()) continue;
        const auto mapped = helpers.mapped(kind.name, ids);
        if (!mapped) return helpers.target_unanswered();
        std::vector<std::int64_t> items, hidden;
        for (const auto& [id, entry] : *mapped) {
            if (!entry.row_there || entry.changed || entry.fingerprint == kWithdrawnFingerprint) continue;
            items.push_back(id);
            hidden.push_back(entry.nuvok_id);
        }
        const bool go_on = helpers.rewriting("zq_content", hidden, [&] {
            for (std::size_t k = 0; k < items.size(); ++k) {
                tracker.add_withdrawn();
                if (!helpers.write(
                        tracker,
                        {UpdateRow{"zq_content", "status", "0", hidden[k]}, std::to_string(items[k])},
                        RowKind::content, "原内容ID为：" + std::to_string(items[k]), items[k], true))
                    return false;
            }
            return true;
        });
        // Marked after the rows: a kill between leaves them to the next update, which hides them again.
        if (!go_on) return false;
        if (!c.dry_run && !helpers.map().mark_withdrawn(kind.name, items)) return helpers.target_unanswered();
    }
}

bool stream_content(StepHelpers& helpers, StepTracker& tracker, const ContentKind& kind) {
    RunContext& c = helpers.context();
    const MigrationOptions& options = helpers.options();
    if (kind.category_ids.empty()) return true;
    // The two id boxes as the id button and the codes fill them.
    std::vector<std::int64_t> codes;
    for (std::int64_t id : kind.category_ids) codes.push_back(helpers.site().code(id));
    // A second category is any category of the site: the categories step writes them all.
    const CategoryCode second_category = [&helpers](std::string_view dede_id) -> std::optional<std::string> {
        const std::int64_t id = text_to_int(dede_id);
        for (const SiteCategory& category : helpers.site().all())
            if (category.id == id) return std::to_string(helpers.site().code(id));
        return std::nullopt;
    };
    ContentRowPlanner planner(joined_ids(kind.category_ids), joined_ids(codes),
                              {options.area_code, options.keep_ids, options.keep_times,
                               !options.fixed_author_source, second_category});
    // The batch of items after `after`.
    const auto read = [&c, &helpers, &kind](std::int64_t after) -> std::optional<ContentBatch> {
        std::optional<StagingList> list =
            content_batch(c.source, helpers.prefix(), kind, after, c.batch_size);
        if (!list) return std::nullopt;
        std::vector<std::string> taken = fingerprints(*list, content_col::kClicks);
        return ContentBatch{std::move(*list), std::move(taken)};
    };
    ReadAhead<ContentBatch> next;
    next.start([&read] { return read(0); });
    while (true) {
        std::optional<ContentBatch> batch = next.take();
        if (helpers.stopping()) return false;
        if (!batch) return helpers.source_lost();
        if (batch->list.row_count() == 0)
            return !c.update || !options.hide_withdrawn || withdraw_items(helpers, tracker, kind);
        StagingList& list = batch->list;
        const std::int64_t after = text_to_int(list.cell(list.row_count() - 1, content_col::kItemId));
        next.start([&read, after] { return read(after); });
        std::string ids;
        for (std::size_t row = 0; row < list.row_count(); ++row)
            (ids.empty() ? ids : ids += ',') +=
                std::to_string(text_to_int(list.cell(row, content_col::kItemId)));
        const auto mapped = helpers.mapped(kind.name, ids);
        if (!mapped) return helpers.target_unanswered();
        // The rows at the items' ids.
        std::set<std::string> held;
        if (options.keep_ids) {
            const auto rows = helpers.target_keys("SELECT id FROM zq_content WHERE id in (" + ids + ")");
            if (!rows) return helpers.target_unanswered();
            held = std::move(*rows);
        }
        for (std::size_t row = 0; row < list.row_count(); ++row) {
            if (helpers.stopping()) return false;
            planner.next_row(list, row);
            std::string log_id = content_log_id(list, row);
            const std::int64_t id = text_to_int(log_id);
            MapEntry entry = helpers.map_entry(kind.name, id, std::move(batch->fingerprints[row]));
            if (c.files) c.files->content_row(list, row, kind.name, id);
            // The row as the import button builds it; nothing when its category has no code.
            const auto planned_row = [&] { return planner.insert(list, row); };
            const std::string item = "原内容ID为：" + log_id;
            if (const auto it = mapped->find(id); it != mapped->end()) {
                if (!helpers.mapped_item(tracker, it->second, std::move(entry), planned_row, RowKind::content,
                                         log_id, item, id))
                    return false;
                continue;
            }
            if (held.contains(std::to_string(id))) {
                helpers.conflict(tracker, id);
                continue;
            }
            PlannedRow planned = planner.plan(list, row);
            planned.map_entry = std::move(entry);
            if (!helpers.write(tracker, planned, RowKind::content, item, id)) return false;
        }
    }
}

}  // namespace

Step content_step(StepHelpers& helpers, const ContentKind& kind) {
    std::function<std::optional<std::int64_t>()> count = [] { return std::optional<std::int64_t>(0); };
    if (const auto chosen = archive_selection(kind))
        count = helpers.source_count(archive_count_statement(helpers.prefix(), *chosen));
    return {
        .name = kind.name,
        .label = kind.label,
        .count = count,
        .stream = [&helpers, &kind](StepTracker& tracker) { return stream_content(helpers, tracker, kind); }};
}

}  // namespace dede::site_migration
