// Single pages: the categories with ispart = 1. They get new ids, from a
// range DedeCMS's own ids never reach, so one is already there when the
// migration map names it. A row outside the map with its category code and
// title is NuvokCMS's own: it stays, and the page goes in beside it, above
// it, so that its category shows the page (NuvokCMS shows a single page's
// row with the highest id).

#include <algorithm>

#include "common/text.h"
#include "common/time_text.h"
#include "site_files/file_addresses.h"
#include "site_run/step_tracker.h"
#include "site_run/steps/steps.h"
#include "source/row_fillers.h"
#include "source/site_queries.h"
#include "source/staging_layouts.h"
#include "target_rows/content_rows.h"

using namespace dede::site_profile;
using namespace dede::step_kinds;

namespace dede::site_migration {

namespace {

// One above the highest id DedeCMS's archives can have (MEDIUMINT UNSIGNED).
constexpr std::int64_t kFirstIdDedeCmsCannotGive = std::int64_t(1) << 24;

bool stream_pages(StepHelpers& helpers, StepTracker& tracker) {
    RunContext& c = helpers.context();
    const MigrationOptions& options = helpers.options();
    auto read = helpers.whole_table("arctype where ispart = 1", content_list_columns(), fill_single_page_row);
    if (!read) return helpers.source_lost();
    StagingList& list = *read;
    std::string codes;
    for (const SiteCategory& category : helpers.site().all())
        if (category.page_kind == 1)
            (codes.empty() ? codes : codes += ',') +=
                c.target.value_text(std::to_string(helpers.site().code(category.id)));
    if (codes.empty()) return true;
    const auto mapped = helpers.mapped(kMapPage);
    const auto existing =
        helpers.target_rows_by_key("SELECT scode, title, id FROM zq_content WHERE scode in (" + codes +
                                   ") AND NOT " + helpers.map().mapped_content_condition());
    if (!mapped || !existing) return helpers.target_unanswered();
    // Pages have no DedeCMS id of their own. DedeCMS numbers its archives in
    // a MEDIUMINT (arctiny.id), so no article it writes later, while the
    // site stays live, can reach the ids from 2^24 on: the pages take theirs
    // there, above every row the target holds, and every DedeCMS article
    // keeps its own id free, whichever runs first.
    const auto highest_row = helpers.count_select("SELECT coalesce(max(id), 0) FROM zq_content");
    if (!highest_row) return helpers.target_unanswered();
    std::int64_t next_id = std::max(kFirstIdDedeCmsCannotGive, *highest_row + 1);
    for (std::size_t row = 0; row < list.row_count(); ++row) {
        if (helpers.stopping()) return false;
        const std::string dede_id = list.cell(row, content_col::kCategoryId);
        // The page's time is the time it is read: left out, or every page would change each run.
        MapEntry entry =
            helpers.map_entry(kMapPage, text_to_int(dede_id), fingerprint(list, row, content_col::kTime));
        list.set_cell(row, content_col::kCategoryId,
                      std::to_string(helpers.site().code(text_to_int(dede_id))));
        if (c.files) c.files->content_row(list, row, "pages", text_to_int(dede_id));
        const auto time = [&] {
            return options.keep_times ? list.cell(row, content_col::kTime) : current_time_text();
        };
        const std::string item = "原内容ID为：" + dede_id;
        if (const auto it = mapped->find(entry.dede_id); it != mapped->end()) {
            const auto rewritten = [&]() -> std::optional<InsertRow> {
                return single_page_row(list, row, options.area_code, time());
            };
            if (!helpers.mapped_item(tracker, it->second, std::move(entry), rewritten, RowKind::content,
                                     content_log_id(list, row), item, text_to_int(dede_id)))
                return false;
            continue;
        }
        if (const auto held =
                existing->find(key_of(list.cell(row, content_col::kCategoryId),
                                      undo_quote_doubling(list.cell(row, content_col::kTitle))));
            held != existing->end())
            helpers.beside_own_row(
                tracker, entry.dede_id,
                "NUVOKCMS中已有同名单页：分类编码" + list.cell(row, content_col::kCategoryId) + "「" +
                    undo_quote_doubling(list.cell(row, content_col::kTitle)) + "」（ID " +
                    std::to_string(held->second) + "）；织梦单页" + dede_id + "另写为一条");
        if (!helpers.write(tracker,
                           {single_page_row(list, row, options.area_code, time(), next_id++),
                            content_log_id(list, row), std::move(entry)},
                           RowKind::content, item, text_to_int(dede_id)))
            return false;
    }
    return true;
}

}  // namespace

Step pages_step(StepHelpers& helpers) {
    return {.count = helpers.source_count("SELECT count(*) AS n FROM " + helpers.prefix() +
                                          "arctype where ispart = 1"),
            .stream = [&helpers](StepTracker& tracker) { return stream_pages(helpers, tracker); }};
}

}  // namespace dede::site_migration
