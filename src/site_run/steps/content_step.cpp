// A content kind (a channel or a custom model): its archives in id batches,
// each row planned as the import button plans it. An item is already there
// when the migration map names it; with keep_ids, a row at its id outside the
// map is taken into the map when it holds the item (its category code and
// title), and is otherwise a conflict that stays untouched.

#include "common/text.h"
#include "common/time_text.h"
#include "site_files/file_addresses.h"
#include "site_run/read_ahead.h"
#include "site_run/step_tracker.h"
#include "site_run/steps/steps.h"
#include "source/row_fillers.h"
#include "source/site_queries.h"
#include "source/sql_inputs.h"
#include "source/staging_layouts.h"
#include "target_rows/content_rows.h"
#include "target_rows/target_row.h"

namespace dede::site_migration {

namespace {

std::optional<ArchiveSelection> selection(const ContentKind& kind) {
    if (kind.category_ids.empty()) return std::nullopt;
    return ArchiveSelection{kind.addon_table, joined_ids(kind.category_ids), kind.channel};
}

// A batch as the query button lists it, with each row's fingerprint, taken
// on the reading thread too. The click count moves with every visit to the
// live site: it says nothing about whether the item changed.
struct ContentBatch {
    StagingList list;
    std::vector<std::string> fingerprints;
};

bool stream_content(StepRunner& runner, StepTracker& tracker, const ContentKind& kind) {
    RunContext& c = runner.context();
    const MigrationOptions& options = runner.options();
    const auto chosen = selection(kind);
    if (!chosen) return true;
    // The two id boxes as the id button and the codes fill them.
    std::vector<std::int64_t> codes;
    for (std::int64_t id : kind.category_ids) codes.push_back(runner.site().code(id));
    CategoryPairing pairing(joined_ids(kind.category_ids), joined_ids(codes));
    std::vector<CustomFieldCopy> copies;
    if (kind.model)
        for (const CustomFieldMapping& field : kind.model->fields)
            copies.push_back({field.field, field.target, field.position});
    // The batch of items after `after`.
    const auto read = [&c, &runner, &kind, &copies,
                       &chosen](std::int64_t after) -> std::optional<ContentBatch> {
        std::optional<ResultSet> result =
            c.source.select(archive_page_statement(runner.prefix(), *chosen, after, c.batch_size));
        if (!result) return std::nullopt;
        StagingList list(content_list_columns());
        for (bool more = result->first_row(); more; more = result->next_row()) {
            const std::size_t row = list.add_row();
            if (kind.model) {
                fill_custom_row(copies, *result, list, row);
            } else {
                fill_channel_row(*kind.channel_source, *result, list, row);
            }
        }
        std::vector<std::string> taken = fingerprints(list, content_col::kClicks);
        return ContentBatch{std::move(list), std::move(taken)};
    };
    ReadAhead<ContentBatch> next;
    next.start([&read] { return read(0); });
    while (true) {
        std::optional<ContentBatch> batch = next.take();
        if (runner.stopping()) return false;
        if (!batch) return runner.source_lost();
        if (batch->list.row_count() == 0) return true;
        StagingList& list = batch->list;
        const std::int64_t after = text_to_int(list.cell(list.row_count() - 1, content_col::kItemId));
        next.start([&read, after] { return read(after); });
        std::string ids;
        for (std::size_t row = 0; row < list.row_count(); ++row)
            (ids.empty() ? ids : ids += ',') +=
                std::to_string(text_to_int(list.cell(row, content_col::kItemId)));
        const auto mapped = runner.mapped(kind.name, "zq_content", ids);
        if (!mapped) return runner.target_unanswered();
        // The rows at the items' ids, as id + category code + title.
        std::map<std::string, std::string> held;
        if (options.keep_ids) {
            const auto rows = runner.context().target.select(
                "SELECT id, scode, title FROM zq_content WHERE id in (" + ids + ")");
            if (!rows) return runner.target_unanswered();
            for (const auto& values : *rows) held[values.at(0)] = key_of(values.at(1), values.at(2));
        }
        for (std::size_t row = 0; row < list.row_count(); ++row) {
            if (runner.stopping()) return false;
            pairing.next_row(list.cell(row, content_col::kCategoryId));
            std::string log_id = content_log_id(list, row);
            const std::int64_t id = text_to_int(log_id);
            MapEntry entry = runner.map_entry(kind.name, id, std::move(batch->fingerprints[row]));
            if (c.files) c.files->content_row(list, row, kind.name, id);
            // The row as the import button builds it; nothing when its category has no code.
            const auto planned_row = [&]() -> std::optional<InsertRow> {
                if (!pairing.code()) return std::nullopt;
                ContentRowSettings settings{
                    options.area_code, *pairing.code(), options.keep_ids, options.keep_times, "", ""};
                if (!options.keep_times) {  // the times of the import, taken per row
                    settings.now_created = current_time_text();
                    settings.now_published = current_time_text();
                }
                return content_row(list, row, settings);
            };
            const std::string item = "原内容ID为：" + log_id;
            if (const auto it = mapped->find(id); it != mapped->end()) {
                if (!runner.mapped_item(tracker, it->second, std::move(entry), planned_row, RowKind::content,
                                        log_id, item, id))
                    return false;
                continue;
            }
            if (const auto it = held.find(std::to_string(id)); it != held.end()) {
                const bool same =
                    pairing.code() &&
                    it->second ==
                        key_of(*pairing.code(), undo_quote_doubling(list.cell(row, content_col::kTitle)));
                if (!same) {
                    runner.conflict(tracker, id);
                } else if (!runner.adopt(tracker, entry, id)) {
                    return false;
                }
                continue;
            }
            PlannedRow planned{SkippedRow{}, log_id, std::move(entry)};
            if (std::optional<InsertRow> values = planned_row()) {
                planned.statement = std::move(*values);
            } else {
                planned.statement = SkippedRow{unpaired_category_log_line(pairing.unpaired_id(), log_id)};
            }
            if (!runner.write(tracker, planned, RowKind::content, item, id)) return false;
        }
    }
}

}  // namespace

Step content_step(StepRunner& runner, const ContentKind& kind) {
    std::function<std::optional<std::int64_t>()> count = [] { return std::optional<std::int64_t>(0); };
    if (const auto chosen = selection(kind))
        count = runner.source_count(archive_count_statement(runner.prefix(), *chosen));
    return {
        .name = kind.name,
        .label = kind.label,
        .count = count,
        .stream = [&runner, &kind](StepTracker& tracker) { return stream_content(runner, tracker, kind); }};
}

}  // namespace dede::site_migration
