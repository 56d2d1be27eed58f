/*
 * Plans the insert or the skip of each staged content row. next_row must run for every row in list
 * order before insert or plan, because the pairing carries its code from row to row; those two
 * only read it.
 */
#include "target_rows/content_row_planner.h"

#include "common/time_text.h"
#include "source/staging_layouts.h"

namespace dede {

ContentRowPlanner::ContentRowPlanner(std::string_view dede_ids, std::string_view nuvok_codes,
                                     ContentImport import)
    : pairing_(dede_ids, nuvok_codes), import_(std::move(import)) {
    // Set once from the same two boxes, unless the caller brought its own look-up.
    if (!import_.second_category) import_.second_category = paired_code(dede_ids, nuvok_codes);
}

void ContentRowPlanner::next_row(const StagingList& list, std::size_t row) {
    pairing_.next_row(list.cell(row, content_col::kCategoryId));
}

std::optional<InsertRow> ContentRowPlanner::insert(const StagingList& list, std::size_t row) const {
    if (!pairing_.code()) return std::nullopt;
    ContentRowSettings settings{
        import_.area_code, *pairing_.code(), import_.keep_id, import_.keep_times, "", ""};
    settings.dede_author_source = import_.dede_author_source;
    settings.second_category = import_.second_category;
    // With kept times content_row reads the staged times and ignores these two fields.
    if (!import_.keep_times) {  // the times of the import, taken per row
        settings.now_created = current_time_text();
        settings.now_published = current_time_text();
    }
    return content_row(list, row, settings);
}

PlannedRow ContentRowPlanner::plan(const StagingList& list, std::size_t row) const {
    std::string log_id = content_log_id(list, row);
    if (std::optional<InsertRow> values = insert(list, row)) return {std::move(*values), std::move(log_id)};
    // Braced values are evaluated left to right, so the log line reads log_id before it is moved.
    return {SkippedRow{unpaired_category_log_line(pairing_.unpaired_id(), log_id)}, std::move(log_id)};
}

}  // namespace dede
