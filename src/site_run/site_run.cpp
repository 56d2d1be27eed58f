#include "site_run/site_run.h"

#include <algorithm>
#include <memory>

#include "common/execution_log.h"
#include "common/text.h"
#include "common/time_text.h"
#include "mysql_target/site_writer.h"
#include "site_files/file_addresses.h"
#include "site_run/map_site.h"
#include "site_run/run_steps.h"
#include "site_run/step_table.h"
#include "site_run/target_profile.h"
#include "source/site_queries.h"
#include "sqlite_target/site_writer.h"
#include "target_rows/migration_map.h"

using namespace dede::site_files;
using namespace dede::site_profile;

namespace dede::site_migration {

namespace {

// The steps whose rows are items of their own; the others set values on
// items (tags, detail URLs) or handle files and addresses. A step the
// standard table does not know (a test's) writes items.
bool writes_items(std::string_view step) {
    const step_kinds::StepFacts* facts = step_kinds::step_named(step);
    return !facts || facts->items;
}

}  // namespace

namespace {
// One count of every step, summed.
std::int64_t steps_total(const std::vector<StepProgress>& steps, std::int64_t StepProgress::*count) {
    std::int64_t total = 0;
    for (const StepProgress& step : steps) total += step.*count;
    return total;
}
}  // namespace

std::int64_t RunResult::written() const { return steps_total(steps, &StepProgress::written); }

std::int64_t RunResult::updated() const { return steps_total(steps, &StepProgress::updated); }

std::int64_t RunResult::changed() const { return steps_total(steps, &StepProgress::changed); }

std::int64_t RunResult::both_changed() const { return steps_total(steps, &StepProgress::both_changed); }

std::int64_t RunResult::replaced() const { return steps_total(steps, &StepProgress::replaced); }

std::int64_t RunResult::deleted_in_nuvok() const {
    return steps_total(steps, &StepProgress::deleted_in_nuvok);
}

std::int64_t RunResult::withdrawn() const { return steps_total(steps, &StepProgress::withdrawn); }

std::int64_t RunResult::failed_updates() const {
    return std::count_if(problems.begin(), problems.end(),
                         [](const WriteProblem& problem) { return problem.update && !problem.written; });
}

std::int64_t RunResult::items_written() const {
    std::int64_t total = 0;
    for (const StepProgress& step : steps)
        if (writes_items(step.name)) total += step.written;
    return total;
}

std::int64_t RunResult::written_by(std::string_view name) const {
    for (const StepProgress& step : steps)
        if (step.name == name) return step.written;
    return 0;
}

std::string written_summary(const RunResult& result) {
    std::string kinds;
    for (const StepProgress& step : result.steps) {
        // A part the site has nothing of (no members, no guestbook) is not named.
        if (!writes_items(step.name) || (step.total == 0 && step.written == 0)) continue;
        (kinds.empty() ? kinds : kinds += "，") += step.label + " " + std::to_string(step.written);
    }
    std::string text = "写入 " + std::to_string(result.items_written()) + " 项";
    if (!kinds.empty()) text += "（" + kinds + "）";
    text += "。\n";
    // The values set on items, each step's line in table order.
    for (const step_kinds::StepFacts& facts : step_kinds::standard_steps()) {
        if (facts.summary.empty()) continue;
        for (const StepProgress& step : result.steps) {
            if (step.name != facts.name) continue;
            text +=
                std::string(facts.summary) + " " + std::to_string(result.written_by(facts.name)) + " 条。\n";
            break;
        }
    }
    return text;
}

std::string left_to_nuvok_summary(const RunResult& result) {
    std::string text;
    const auto line = [&text](std::int64_t count, std::string_view before, std::string_view after) {
        if (count > 0) text += std::string(before) + std::to_string(count) + std::string(after) + "\n";
    };
    line(result.both_changed(), "两边都已修改的 ", " 条保留了NUVOKCMS中的版本（加 --force 以织梦为准）。");
    line(result.replaced(), "以织梦为准，替换了NUVOKCMS中修改过的 ", " 条。");
    line(result.deleted_in_nuvok(), "NUVOKCMS中已删除的 ", " 条未再写入（加 --update --restore 可恢复）。");
    line(result.withdrawn(), "织梦中已撤下的 ", " 条在NUVOKCMS中已隐藏。");
    line(result.failed_updates(), "更新失败 ", " 条，NUVOKCMS中保留更新前的版本。");
    return text;
}

namespace {

constexpr std::string_view kFilledTargetRefused =
    "目标库中已有分类或内容，而配置中 options.keep_ids = false：不使用原文章ID时，"
    "无法认出已导入的内容，再次写入会重复。请加 --fresh 清空后重新迁移，或把 keep_ids 设为 true。";

// A number the target gave for a one-row, one-column SELECT.
std::optional<std::int64_t> number(TargetWriter& target, const std::string& select) {
    const auto answer = target.select(select);
    if (!answer || answer->empty() || answer->front().empty()) return std::nullopt;
    return text_to_int(answer->front().front());
}

// The rows of zq_content_sort and zq_content, a missing table counted as
// empty; nothing when the target did not answer.
std::optional<FreshStartRows> table_rows(TargetWriter& target) {
    FreshStartRows rows;
    for (auto [table, count] :
         {std::pair{"zq_content_sort", &rows.categories}, {"zq_content", &rows.items}}) {
        const auto exists = number(target, target.table_exists_statement(table));
        if (!exists) return std::nullopt;
        const auto found = *exists == 0 ? 0 : number(target, "SELECT count(*) FROM " + std::string(table));
        if (!found) return std::nullopt;
        *count = *found;
    }
    return rows;
}

// The rows of zq_content_sort and zq_content; nothing when the target did not answer.
std::optional<std::int64_t> filled_rows(TargetWriter& target) {
    std::int64_t rows = 0;
    for (std::string_view table : {"zq_content_sort", "zq_content"}) {
        const auto found = number(target, "SELECT count(*) FROM " + std::string(table));
        if (!found) return std::nullopt;
        rows += *found;
    }
    return rows;
}

// The first of the tables a fresh start makes that the target lacks; empty
// when both are there, nothing when the target did not answer.
std::optional<std::string> missing_table(TargetWriter& target) {
    for (std::string_view table : {"zq_content_sort", "zq_content"}) {
        const auto exists = number(target, target.table_exists_statement(table));
        if (!exists) return std::nullopt;
        if (*exists == 0) return std::string(table);
    }
    return std::string();
}

}  // namespace

namespace {

void run_migration(const RunSettings& settings, const std::atomic<bool>& stop,
                   const ProgressCallback& progress, ExecutionLog& log, RunResult& result) {
    if (std::string refusal = profile_refusal(settings.profile); !refusal.empty()) {
        result.outcome = RunOutcome::refused;
        result.message = std::move(refusal);
        return;
    }
    // Locked to the run's end; a dry run writes nothing and takes no lock.
    OpenedTarget opened = open_target(settings.profile.target, log, !settings.dry_run);
    if (!opened.refusal.empty()) {
        result.outcome = RunOutcome::refused;
        result.message = std::move(opened.refusal);
        if (opened.lock.busy) result.reason = RunReason::target_busy;
        return;
    }
    std::unique_ptr<TargetWriter>& target = opened.writer;
    if (const auto version = target->select(target->version_statement()); version && !version->empty())
        result.target_version = version->front().at(0);
    // Left by a reset cut short, or a database that is not NuvokCMS's: the
    // run would stop at its first row with the server's words alone.
    if (!settings.fresh) {
        const auto missing = missing_table(*target);
        if (!missing) {
            result.outcome = RunOutcome::refused;
            result.message = target->error();
            return;
        }
        if (!missing->empty()) {
            result.outcome = RunOutcome::refused;
            result.message = "目标库中没有表 " + *missing +
                             "，迁移未开始。加 --fresh 运行会创建它（同时清空分类表和内容表）。";
            result.reason = RunReason::target_table_missing;
            result.error = *missing;
            return;
        }
    }
    if (!settings.profile.options.keep_ids && !settings.fresh) {
        const auto rows = filled_rows(*target);
        if (!rows || *rows > 0) {
            result.outcome = RunOutcome::refused;
            result.message = rows ? std::string(kFilledTargetRefused) : target->error();
            if (rows) result.reason = RunReason::filled_target_without_ids;
            return;
        }
    }
    const std::vector<StepKind>& kinds = settings.steps ? *settings.steps : standard_step_kinds();
    const std::vector<step_kinds::StepFacts> facts = facts_of(kinds);
    MigrationMap map(*target, facts);
    std::int64_t run_number = 0;
    if (!settings.dry_run) {
        // What a killed run sent without writing its entries is its own: in the
        // map before this run looks for rows already there.
        const auto number = map.start_run();
        if (!number || !map.take_in_sent()) {
            result.outcome = RunOutcome::refused;
            result.message = "无法建立迁移记录表 " + std::string(kMapTable) + "：" + target->error();
            return;
        }
        run_number = *number;
    }
    const MapSiteAnswer site = choose_map_site(map, settings.profile, !settings.dry_run);
    if (!site.answered || !site.refusal.empty()) {
        result.outcome = RunOutcome::refused;
        result.message = site.answered
                             ? site.refusal
                             : "无法读取迁移记录表 " + std::string(kMapTable) + "：" + target->error();
        if (site.answered) result.reason = RunReason::other_site;
        return;
    }
    result.map_note = site.note;
    if (!site.note.empty()) log.prepend(site.note);
    // The map forgets the rows of the tables a fresh start empties; friend
    // links stay, and so do their entries.
    if (settings.fresh && !settings.dry_run && (!target->reset_tables() || !map.forget_reset_rows())) {
        result.outcome = RunOutcome::refused;
        result.message = "重置分类表和内容表失败：" + target->error();
        return;
    }
    // An empty file (a fresh start) lacks them, and a NuvokCMS site made before it had friend links.
    if (!settings.dry_run && !target->create_written_tables()) {
        result.outcome = RunOutcome::refused;
        result.message = "无法在目标库中建立友情链接表和站点设置表：" + target->error();
        return;
    }
    SourceReader source(source_settings(settings.profile.source));
    std::optional<FileAddresses> files;
    if (settings.profile.files)
        files.emplace(old_site_addresses(*settings.profile.files, source, settings.profile.source.prefix));
    RunContext context{.profile = settings.profile,
                       .source = source,
                       .target = *target,
                       .stop = stop,
                       .progress = progress,
                       .result = result,
                       .dry_run = settings.dry_run,
                       .batch_size = settings.batch_size,
                       .files = files ? &*files : nullptr,
                       .tag_batch_items = settings.tag_batch_items,
                       .run_number = run_number,
                       .run_time = current_time_text(),
                       .site = map.site(),
                       .write_map = settings.write_map,
                       .update = settings.update,
                       .force = settings.force || settings.profile.options.update_replaces_edits,
                       .restore = settings.restore,
                       .resume_command = settings.resume_command,
                       .log = &log,
                       .fresh = settings.fresh,
                       .kinds = &kinds,
                       .steps = facts};
    run_steps(context);
    // Every step settled its rows: nothing is left for this commit to tell.
    (void)target->commit();
    target->close();
}

}  // namespace

RunResult run_site_migration(const RunSettings& settings, const std::atomic<bool>& stop,
                             const ProgressCallback& progress, ExecutionLog& log) {
    return timed_run([&](RunResult& result) { run_migration(settings, stop, progress, log, result); });
}

std::optional<FreshStartRows> rows_a_fresh_start_removes(const TargetProfile& target, std::string& error) {
    ExecutionLog log;
    std::unique_ptr<TargetWriter> writer = make_target_writer(target, log);
    if (!writer->open()) {
        error = writer->error();
        return std::nullopt;
    }
    std::optional<FreshStartRows> rows = table_rows(*writer);
    if (!rows) error = writer->error();
    writer->close();
    return rows;
}

}  // namespace dede::site_migration
