// 网址: every old DedeCMS address of what the run moved, beside its new
// NuvokCMS address, and the links inside the bodies rewritten to the new
// ones; the redirect files follow the report.

#include "site_run/step_tracker.h"
#include "site_run/steps/steps.h"
#include "site_urls/site_urls.h"
#include "target_rows/target_writer.h"

using namespace dede::site_urls;

namespace dede::site_migration {

Step addresses_step(StepHelpers& helpers) {
    return {.count = [] { return std::optional<std::int64_t>(0); },
            .stream =
                [&helpers](StepTracker& tracker) {
                    RunContext& c = helpers.context();
                    // The addresses are read back from the rows, so they must be final.
                    (void)c.target.commit();  // a failed commit fails its rows, which their step counted
                    UrlsReport& report = c.result.urls.emplace(
                        plan_site_urls(c.profile, c.source, c.target, c.stop, c.batch_size));
                    const UrlPlan& plan = report.plan;
                    tracker.set_total(plan.redirected() + plan.unchanged +
                                      static_cast<std::int64_t>(plan.conflicts.size() + plan.refused.size()));
                    for (std::int64_t k = 0; k < plan.redirected(); ++k) tracker.add_written();
                    for (std::int64_t k = 0; k < plan.unchanged; ++k) tracker.add_already_there();
                    for (std::size_t k = 0; k < plan.conflicts.size() + plan.refused.size(); ++k)
                        tracker.add_failed();
                    // Then the links inside the bodies, to the addresses just planned.
                    if (report.finished && report.error.empty())
                        report.finished = rewrite_site_links(report, c.profile, c.source, c.target, c.stop,
                                                             c.batch_size, c.run_number) ||
                                          !report.error.empty();
                    // Unfinished only by a stop, which stopping() records.
                    return report.finished || !report.error.empty() || !helpers.stopping();
                }};
}

}  // namespace dede::site_migration
