/*
 * Runs the address step alone on an already migrated target, or checks the planned new addresses
 * against a running site. Both paths open the target through open_profile_target and stop at its
 * refusal before using the writer. The run takes the lock, reads the source categories and the
 * site, then streams one tracked step into the result; the check takes no lock, plans first and
 * only then asks the site.
 */
#include "site_run/urls_command.h"

#include "site_run/map_site.h"
#include "site_run/run_steps.h"
#include "site_run/step_tracker.h"
#include "site_run/steps/steps.h"
#include "site_run/target_profile.h"
#include "source/site_queries.h"

using namespace dede::site_profile;
using namespace dede::site_urls;

namespace dede::site_migration {

namespace {

void run_urls(const SiteProfile& given, const std::atomic<bool>& stop, const ProgressCallback& progress,
              ExecutionLog& log, std::int64_t batch_size, RunResult& result) {
    // A copy, because the given profile is const and a missing urls section has to be filled with
    // the defaults before any later call reads it.
    SiteProfile profile = given;
    if (!profile.urls) profile.urls.emplace();
    // The step rewrites the links inside the bodies: it writes, so it holds
    // the target's run lock like the other runs.
    OpenedTarget opened = open_profile_target(profile, log, true);
    if (!opened.refusal.empty()) {
        result.outcome = RunOutcome::refused;
        result.message = std::move(opened.refusal);
        // Only a lock held by another run gets this reason; a bad profile or a failed opening is
        // refused with the message alone.
        if (opened.lock.busy) result.reason = RunReason::target_busy;
        return;
    }
    std::unique_ptr<TargetWriter>& target = opened.writer;
    SourceReader source(source_settings(profile.source));
    auto site = SiteCategories::read(source, profile);
    // Read before the step starts, so a source that does not answer ends the run as refused with
    // no body rewritten.
    if (!site) {
        result.outcome = RunOutcome::refused;
        result.message = "无法读取织梦分类表：" + source.error();
        return;
    }
    const auto map_site = site_of_command(*target, profile);
    // The variant holds either the refusal text or the site's number, which the context takes
    // below.
    if (const auto* refusal = std::get_if<std::string>(&map_site)) {
        result.outcome = RunOutcome::refused;
        result.message = *refusal;
        return;
    }
    RunContext context{.profile = profile,
                       .source = source,
                       .target = *target,
                       .stop = stop,
                       .progress = progress,
                       .result = result,
                       .batch_size = batch_size,
                       .site = std::get<std::int64_t>(map_site)};
    StepHelpers helpers(context, std::move(*site));
    const Step step = addresses_step(helpers);
    const step_kinds::StepFacts& facts = *step_kinds::step_named("addresses");
    StepTracker tracker(progress, 0, 1, {std::string(facts.name), std::string(facts.label), 0});
    step.stream(tracker);
    // Called after the stream has ended and before the tracker's result is taken, so the step is
    // settled when it enters the result.
    helpers.settle_step();
    result.steps.push_back(tracker.finish());
    target->close();
}

}  // namespace

RunResult run_urls_only(const SiteProfile& given, const std::atomic<bool>& stop,
                        const ProgressCallback& progress, ExecutionLog& log, std::int64_t batch_size) {
    RunResult result;
    // The run fills the result by reference, so what it stored before an early return is still
    // there for the caller.
    run_within_boundary(result,
                        [&](RunResult& run) { run_urls(given, stop, progress, log, batch_size, run); });
    return result;
}

UrlsCheckResult check_site_urls(const SiteProfile& profile, std::string_view base,
                                const std::atomic<bool>& stop, ExecutionLog& log,
                                const std::function<void(std::int64_t done, std::int64_t total)>& progress) {
    UrlsCheckResult result;
    OpenedTarget opened = open_profile_target(profile, log, false);
    if (!opened.refusal.empty()) {
        result.error = std::move(opened.refusal);
        return result;
    }
    std::unique_ptr<TargetWriter>& target = opened.writer;
    SourceReader source(source_settings(profile.source));
    const UrlsReport report = plan_site_urls(profile, source, *target, stop);
    // The report already holds the plan, so the target need not stay open during the requests that
    // follow.
    target->close();
    if (!report.error.empty()) {
        result.error = report.error;
        return result;
    }
    const std::vector<NewAddress> addresses = new_addresses(report.plan);
    const auto total = static_cast<std::int64_t>(addresses.size());
    // The check reports only how many are done; the wrapper adds the total and lets callers leave
    // the callback empty.
    result.check = check_addresses(addresses, base, stop, [&](std::int64_t done) {
        if (progress) progress(done, total);
    });
    return result;
}

}  // namespace dede::site_migration
