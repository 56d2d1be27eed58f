// Single pages: the categories with ispart = 1. They get new ids, so one is
// already there when a row with its category code and title is.

#include "common/text.h"
#include "common/time_text.h"
#include "site_files/file_addresses.h"
#include "site_run/step_tracker.h"
#include "site_run/steps/steps.h"
#include "source/row_fillers.h"
#include "source/staging_layouts.h"
#include "target_rows/content_rows.h"

namespace dede::site_migration {

namespace {

bool stream_pages(StepRunner& runner, StepTracker& tracker) {
    RunContext& c = runner.context();
    const MigrationOptions& options = runner.options();
    auto read = runner.whole_table("arctype where ispart = 1", content_list_columns(), fill_single_page_row);
    if (!read) return runner.source_lost();
    StagingList& list = *read;
    std::string codes;
    for (const SiteCategory& category : runner.site().all())
        if (category.page_kind == 1)
            (codes.empty() ? codes : codes += ',') +=
                c.target.value_text(std::to_string(runner.site().code(category.id)));
    if (codes.empty()) return true;
    const auto existing =
        runner.target_keys("SELECT scode, title FROM zq_content WHERE scode in (" + codes + ")");
    if (!existing) return runner.target_unanswered();
    for (std::size_t row = 0; row < list.row_count(); ++row) {
        if (runner.stopping()) return false;
        const std::string dede_id = list.cell(row, content_col::kCategoryId);
        list.set_cell(row, content_col::kCategoryId,
                      std::to_string(runner.site().code(text_to_int(dede_id))));
        if (c.files) c.files->content_row(list, row, "pages", text_to_int(dede_id));
        if (existing->contains(key_of(list.cell(row, content_col::kCategoryId),
                                      undo_quote_doubling(list.cell(row, content_col::kTitle))))) {
            tracker.add_already_there();
            continue;
        }
        const std::string time =
            options.keep_times ? list.cell(row, content_col::kTime) : current_time_text();
        if (!runner.write(tracker,
                          {single_page_row(list, row, options.area_code, time), content_log_id(list, row)},
                          RowKind::content, "原内容ID为：" + dede_id, text_to_int(dede_id)))
            return false;
    }
    return true;
}

}  // namespace

Step pages_step(StepRunner& runner) {
    return {"pages", "单页",
            runner.source_count("SELECT count(*) AS n FROM " + runner.prefix() + "arctype where ispart = 1"),
            [&runner](StepTracker& tracker) { return stream_pages(runner, tracker); }};
}

}  // namespace dede::site_migration
