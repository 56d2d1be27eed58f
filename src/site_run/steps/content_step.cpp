// A content kind (a channel or a custom model): its archives in id batches,
// each row planned as the import button plans it; with keep_ids an item is
// already there when its id is.

#include "common/text.h"
#include "common/time_text.h"
#include "site_files/file_addresses.h"
#include "site_run/step_tracker.h"
#include "site_run/steps/steps.h"
#include "source/row_fillers.h"
#include "source/site_queries.h"
#include "source/sql_inputs.h"
#include "source/staging_layouts.h"
#include "target_rows/content_rows.h"

namespace dede::site_migration {

namespace {

std::optional<ArchiveSelection> selection(const ContentKind& kind) {
    if (kind.category_ids.empty()) return std::nullopt;
    return ArchiveSelection{kind.addon_table, joined_ids(kind.category_ids), kind.channel};
}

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
    std::int64_t after = 0;
    while (true) {
        if (runner.stopping()) return false;
        std::optional<ResultSet> result =
            c.source.select(archive_page_statement(runner.prefix(), *chosen, after, c.batch_size));
        if (!result) return runner.source_lost();
        if (result->row_count() == 0) return true;
        StagingList list(content_list_columns());
        for (bool more = result->first_row(); more; more = result->next_row()) {
            const std::size_t row = list.add_row();
            if (kind.model) {
                fill_custom_row(copies, *result, list, row);
            } else {
                fill_channel_row(*kind.channel_source, *result, list, row);
            }
        }
        result.reset();
        after = text_to_int(list.cell(list.row_count() - 1, content_col::kItemId));
        std::set<std::string> existing;
        if (options.keep_ids) {
            std::string ids;
            for (std::size_t row = 0; row < list.row_count(); ++row)
                (ids.empty() ? ids : ids += ',') +=
                    std::to_string(text_to_int(list.cell(row, content_col::kItemId)));
            auto found = runner.target_keys("SELECT id FROM zq_content WHERE id in (" + ids + ")");
            if (!found) return runner.target_unanswered();
            existing = std::move(*found);
        }
        for (std::size_t row = 0; row < list.row_count(); ++row) {
            if (runner.stopping()) return false;
            pairing.next_row(list.cell(row, content_col::kCategoryId));
            std::string log_id = content_log_id(list, row);
            const std::int64_t id = text_to_int(log_id);
            if (c.files) c.files->content_row(list, row, kind.name, id);
            if (existing.contains(std::to_string(id))) {
                tracker.add_already_there();
                continue;
            }
            ContentRowSettings settings{options.area_code, "", options.keep_ids, options.keep_times, "", ""};
            if (!options.keep_times) {  // the times of the import, taken per row
                settings.now_created = current_time_text();
                settings.now_published = current_time_text();
            }
            const std::string item = "原内容ID为：" + log_id;
            PlannedRow planned{SkippedRow{}, log_id};
            if (!pairing.code()) {
                planned.statement = SkippedRow{unpaired_category_log_line(pairing.unpaired_id(), log_id)};
            } else {
                settings.category_code = *pairing.code();
                planned.statement = content_row(list, row, settings);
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
    return {kind.name, kind.label, count,
            [&runner, &kind](StepTracker& tracker) { return stream_content(runner, tracker, kind); }};
}

}  // namespace dede::site_migration
