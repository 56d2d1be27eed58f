// Categories: the whole arctype table, each category under the code the
// site's categories give it; one is already there when the migration map
// names it, and a category of that code outside the map (written before the
// map, or by the buttons) is taken into the map.

#include "common/text.h"
#include "common/time_text.h"
#include "site_files/file_addresses.h"
#include "site_run/step_tracker.h"
#include "site_run/steps/steps.h"
#include "source/row_fillers.h"
#include "source/staging_layouts.h"
#include "target_rows/category_rows.h"

using namespace dede::site_profile;
using namespace dede::step_kinds;

namespace dede::site_migration {

namespace {

bool stream_categories(StepHelpers& helpers, StepTracker& tracker) {
    RunContext& c = helpers.context();
    const MigrationOptions& options = helpers.options();
    auto read = helpers.whole_table("arctype order by id asc", category_list_columns(),
                                    [&options](const ResultSet& result, StagingList& list, std::size_t row) {
                                        fill_category_row(result, list, row, options.subname_field,
                                                          options.pic_field);
                                    });
    if (!read) return helpers.source_lost();
    StagingList& list = *read;
    const auto mapped = helpers.mapped(kMapCategory);
    const auto by_code = helpers.target_rows_by_key("SELECT scode, id FROM zq_content_sort");
    if (!mapped || !by_code) return helpers.target_unanswered();
    const std::string run_time = current_time_text();
    for (std::size_t row = 0; row < list.row_count(); ++row) {
        if (helpers.stopping()) return false;
        const std::string dede_id = list.cell(row, 0);
        MapEntry entry = helpers.map_entry(kMapCategory, text_to_int(dede_id), fingerprint(list, row));
        // The map's code for the category and for the parent of its children.
        list.set_cell(row, 0, std::to_string(helpers.site().code(text_to_int(dede_id))));
        if (const int parent = text_to_int(list.cell(row, 1)); parent != 0)
            list.set_cell(row, 1, std::to_string(helpers.site().code(parent)));
        if (c.files) c.files->category_row(list, row, text_to_int(dede_id));
        const std::string item = "原分类ID为：" + dede_id;
        if (const auto it = mapped->find(entry.dede_id); it != mapped->end()) {
            const auto rewritten = [&]() -> std::optional<InsertRow> {
                return category_row(list, row, options.area_code, run_time);
            };
            if (!helpers.mapped_item(tracker, it->second, std::move(entry), rewritten, RowKind::category,
                                     category_log_id(list, row), item, text_to_int(dede_id)))
                return false;
            continue;
        }
        if (const auto held = by_code->find(list.cell(row, 0)); held != by_code->end()) {
            if (!helpers.adopt(tracker, entry, held->second)) return false;
            continue;
        }
        if (!helpers.write(tracker,
                           {category_row(list, row, options.area_code, run_time), category_log_id(list, row),
                            std::move(entry)},
                           RowKind::category, item, text_to_int(dede_id)))
            return false;
    }
    return true;
}

}  // namespace

Step categories_step(StepHelpers& helpers) {
    return {.count = helpers.source_count("SELECT count(*) AS n FROM " + helpers.prefix() + "arctype"),
            .stream = [&helpers](StepTracker& tracker) { return stream_categories(helpers, tracker); }};
}

}  // namespace dede::site_migration
