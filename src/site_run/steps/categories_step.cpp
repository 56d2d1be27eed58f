// Categories: the whole arctype table, each category under the code the
// site's categories give it; one is already there when the migration map
// names it. A category of that code outside the map is NuvokCMS's own: it
// stays as it is, and the DedeCMS category goes in beside it under a code no
// category has, which its children and items follow.

#include <algorithm>
#include <map>

#include "common/text.h"
#include "common/time_text.h"
#include "site_files/file_addresses.h"
#include "site_run/step_tracker.h"
#include "site_run/steps/steps.h"
#include "source/row_fillers.h"
#include "source/staging_layouts.h"
#include "target_rows/category_rows.h"
#include "target_rows/stored_text.h"

using namespace dede::site_profile;
using namespace dede::step_kinds;

namespace dede::site_migration {

namespace {

// The category rows' codes and names as they stand, with their ids.
struct HeldCategory {
    std::int64_t id = 0;
    std::string name;
};

// Moves each category not in the map whose code a row of the target holds to
// a code above every code there and every code the site plans, and names the
// two.
void move_blocked_categories(StepHelpers& helpers, StepTracker& tracker, const StagingList& list,
                             const std::map<std::int64_t, StepHelpers::Mapped>& mapped,
                             const std::map<std::string, HeldCategory>& held) {
    std::int64_t highest = 0;
    for (const auto& [code, row] : held) highest = std::max<std::int64_t>(highest, text_to_int(code));
    for (const SiteCategory& category : helpers.site().all())
        highest = std::max(highest, helpers.site().code(category.id));
    for (std::size_t row = 0; row < list.row_count(); ++row) {
        const std::int64_t dede_id = text_to_int(list.cell(row, 0));
        if (mapped.contains(dede_id)) continue;
        const auto own = held.find(std::to_string(helpers.site().code(dede_id)));
        if (own == held.end()) continue;
        helpers.site().moved(dede_id, ++highest);
        helpers.beside_own_row(tracker, dede_id,
                               "NUVOKCMS中已有同名分类：编码" + own->first + "「" + own->second.name +
                                   "」（ID " + std::to_string(own->second.id) + "）；织梦分类" +
                                   std::to_string(dede_id) + "「" + undo_quote_doubling(list.cell(row, 2)) +
                                   "」改用编码" + std::to_string(highest) + "写入");
    }
}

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
    const auto rows = c.target.select("SELECT scode, id, name FROM zq_content_sort");
    if (!mapped || !rows) return helpers.target_unanswered();
    std::map<std::string, HeldCategory> held;
    for (const auto& values : *rows)
        held.emplace(shown_text(values.at(0)),
                     HeldCategory{text_to_int(values.at(1)), shown_text(values.at(2))});
    move_blocked_categories(helpers, tracker, list, *mapped, held);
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
