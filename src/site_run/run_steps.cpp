#include "site_run/run_steps.h"

#include <chrono>
#include <utility>

#include "common/execution_log.h"
#include "common/time_text.h"
#include "site_run/dry_run.h"
#include "site_run/operation_boundary.h"
#include "site_run/step_table.h"
#include "site_run/step_tracker.h"
#include "source/site_queries.h"
#include "source/sql_inputs.h"

using namespace dede::site_profile;

namespace dede::site_migration {

RunResult timed_run(const std::function<void(RunResult&)>& run) {
    RunResult result;
    const auto start = std::chrono::steady_clock::now();
    result.started = current_time_text();
    run_within_boundary(result, run);
    result.ended = current_time_text();
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

void run_within_boundary(RunResult& result, const std::function<void(RunResult&)>& run) {
    // What was committed stays, and the map lets the same command go on from there.
    if (std::string what; !within_boundary([&] { run(result); }, what)) {
        result.outcome = RunOutcome::stopped;
        result.reason = RunReason::other;
        result.message = "迁移意外中止（" + what + "），再次运行同一命令会从中断处继续。";
    }
}

std::string resume_advice(const RunContext& context) {
    if (context.resume_command.empty()) return "再次运行同一命令会从中断处继续";
    return "运行 " + context.resume_command +
           " 会从中断处继续（不要再加 --fresh，否则已写入的数据会被再次清空）";
}

// Checks the prefix first, then each custom model's table, channel and category list; the first
// failure decides the message.
std::string profile_refusal(const SiteProfile& profile) {
    if (!is_sql_name(profile.source.prefix)) return std::string(kPrefixRefused);
    for (const CustomModel& model : profile.custom_models) {
        if (!is_sql_name(model.table)) return std::string(kCustomTableRefused) + " " + model.table;
        if (!is_whole_number(model.channel)) return std::string(kCustomChannelRefused);
        if (!id_list_for_sql(model.categories)) return std::string(kCustomCategoryIdsRefused);
    }
    return {};
}

namespace {

// A dry update: the steps whose rows the map names read their batches as the
// update would and count what it would rewrite, keep and restore, writing
// nothing; the others keep their counts. Nothing to compare on a target no
// run wrote. False when the run ended (a lost source, a stop).
bool dry_update(RunContext& context, StepHelpers& helpers, const std::vector<Step>& steps,
                std::vector<StepProgress>& counted) {
    const auto shape = helpers.map().shape();
    if (!shape || !shape->exists) return true;
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const step_kinds::StepFacts* facts = step_kinds::step_named(steps[k].name, context.steps);
        if (facts && !facts->mapped) continue;
        StepTracker tracker(context.progress, k, steps.size(), counted[k]);
        if (!steps[k].stream(tracker)) return false;
        counted[k] = tracker.finish();
    }
    return true;
}

}  // namespace

void run_steps(RunContext& context) {
    RunResult& result = context.result;
    auto site = SiteCategories::read(context.source, context.profile);
    if (!site) {
        result.outcome = RunOutcome::refused;
        result.message = "无法读取织梦分类表：" + context.source.error();
        return;
    }
    if (auto version = context.source.select("SELECT VERSION() AS v"); version && version->first_row())
        result.source_version = std::string(version->field_text("v"));
    if (context.log)
        context.log->prepend("织梦数据库服务器：" + result.source_version + "；NUVOKCMS数据库：" +
                             result.target_version + "，执行时间：");
    StepHelpers helpers(context, std::move(*site));
    // Items follow their categories to the codes the run gave them (a dry run has no map to read).
    if (const auto codes = helpers.map().category_codes()) helpers.site().follow(*codes);
    const std::vector<Step> steps =
        planned_steps(helpers, context.kinds ? *context.kinds : standard_step_kinds());
    // Count every step before writing anything.
    std::vector<StepProgress> counted;
    std::vector<Step> readable;
    for (const Step& step : steps) {
        const auto total = step.count();
        if (!total && context.source.server_refused()) {
            // A table the server will not read (missing, crashed) leaves out its
            // step alone: what the other tables hold is still written.
            result.unread.push_back({step.label, context.source.error()});
            continue;
        }
        if (!total) {
            result.outcome = RunOutcome::stopped;
            result.message =
                context.source.failure_words() + "（" + context.source.error() + "），未写入任何数据。";
            return;
        }
        counted.push_back({step.name, step.label, *total});
        readable.push_back(step);
    }
    // Tables that are all there and all empty are a wrong database, prefix or
    // backup far more often than a site that deleted everything: its
    // migrated rows are not called deleted, and nothing is written.
    std::int64_t source_rows = 0;
    for (const StepProgress& step : counted) {
        // The items' tables: the site's settings stay when its content is gone.
        const step_kinds::StepFacts* facts = step_kinds::step_named(step.name);
        if (!facts || facts->items) source_rows += step.total;
    }
    if (source_rows == 0 && result.unread.empty()) {
        const auto entries = helpers.map().entry_count();
        if (entries && *entries > 0) {
            result.outcome = RunOutcome::refused;
            result.reason = RunReason::source_emptied;
            result.message =
                "织梦数据库中的表都在，但没有任何一行（分类、内容、友情链接都是空的），而迁移记录中有本网站的"
                " " +
                std::to_string(*entries) +
                " 条：这不像是网站删除了全部内容，更像是连错了数据库、表前缀或备份。迁移已停止，未写入任何数"
                "据，"
                "NUVOKCMS中的内容都未改动。请检查配置中的 [source]；如果网站确实清空了，要删除迁移的内容请用 "
                "rollback。";
            return;
        }
    }
    if (context.dry_run) {
        if (context.update && !dry_update(context, helpers, readable, counted)) return;
        if (!complete_dry_run(helpers, counted)) {
            result.outcome = RunOutcome::stopped;
            result.message =
                context.source.failure_words() + "（" + context.source.error() + "），未写入任何数据。";
        }
        result.steps = std::move(counted);
        return;
    }
    RunShare run;
    for (const StepProgress& step : counted) run.rows_after += step.total;
    for (std::size_t k = 0; k < readable.size(); ++k) {
        run.rows_after -= counted[k].total;
        StepTracker tracker(context.progress, k, readable.size(), counted[k], run);
        run.rows_before += counted[k].total;
        bool go_on = readable[k].stream(tracker);
        helpers.settle_step();
        // Rows whose entries went missing (a lost answer) are the run's all the
        // same: in the map before the next step reads it.
        if (context.write_map && !context.target.lost() && !helpers.map().take_in_sent())
            go_on = helpers.target_unanswered();
        // A lock lost by the step's last commit ends the run as one lost mid-step does.
        if (go_on && context.target.lock_lost()) go_on = helpers.target_lost();
        // The rows as the step left them, for telling later whether NuvokCMS changed them.
        // A failure here leaves entries to fingerprint, which the next step's end takes again.
        if (context.write_map && !context.target.lost()) (void)helpers.map().record_fingerprints();
        result.steps.push_back(tracker.finish());
        if (!go_on && !context.step_unread.empty()) {
            result.unread.push_back({readable[k].label, std::exchange(context.step_unread, {})});
            continue;
        }
        if (!go_on) return;
    }
}

}  // namespace dede::site_migration
