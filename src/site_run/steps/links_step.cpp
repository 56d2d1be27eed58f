// Friend links: the whole flink table; one is already there when a link with
// its name and address is.

#include "common/text.h"
#include "common/time_text.h"
#include "site_run/step_tracker.h"
#include "site_run/steps/steps.h"
#include "source/row_fillers.h"
#include "source/staging_layouts.h"
#include "target_rows/link_tag_rows.h"

namespace dede::site_migration {

namespace {

bool stream_links(StepRunner& runner, StepTracker& tracker) {
    const auto read = runner.whole_table("flink", link_list_columns(), fill_link_row);
    if (!read) return runner.source_lost();
    const StagingList& list = *read;
    const auto existing = runner.target_keys("SELECT name, link FROM zq_link");
    if (!existing) return runner.target_unanswered();
    for (std::size_t row = 0; row < list.row_count(); ++row) {
        if (runner.stopping()) return false;
        if (existing->contains(key_of(list.cell(row, 0), undo_quote_doubling(list.cell(row, 1))))) {
            tracker.add_already_there();
            continue;
        }
        if (!runner.write(tracker, {link_row(list, row, current_time_text()), ""}, RowKind::link,
                          "友情链接：" + list.cell(row, 0), 0))
            return false;
    }
    return true;
}

}  // namespace

Step links_step(StepRunner& runner) {
    return {"links", "友情链接",
            runner.source_count("SELECT count(*) AS n FROM " + runner.prefix() + "flink"),
            [&runner](StepTracker& tracker) { return stream_links(runner, tracker); }};
}

}  // namespace dede::site_migration
