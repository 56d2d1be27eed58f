/*
 * Turns the numbers and outcome codes of a site run into the Chinese text its page shows; no state
 * is kept between calls. While a run goes on, progress_line and progress_permille read the same
 * Progress, one for the text and one for the bar. At its end, end_message picks an opening by
 * outcome: page_words supplies the reason for a refusal or a lost connection, run_counts the
 * totals of a completed or user-stopped run. The verification result, the redirect files and a
 * report error are then appended in that order.
 */
#include "migrator_window/run_texts.h"

#include <cmath>

#include "common/time_text.h"
#include "migrator_window/site_page_controls.h"
#include "site_urls/redirect_files.h"

namespace dede::site_page {
namespace {

using site_migration::RunOutcome;
using site_migration::RunReason;

// The run's message in the page's words: its controls where the command
// line's message names options and commands.
std::string page_words(const site_migration::RunResult& result) {
    constexpr std::string_view kKept = "迁移已停止；已写入的数据都已保存，";
    constexpr std::string_view kAgain = "再次点击“开始迁移”会从中断处继续。";
    // There is no default label, so a compiler that warns about unhandled enumerators can point at
    // a reason added later; until it gets a case, it falls through to result.message.
    switch (result.reason) {
        case RunReason::filled_target_without_ids:
            return "目标库中已有分类或内容，而“使用原文章ID”未勾选：不使用原文章ID时，无法认出已导入的内容，"
                   "再次写入会重复。请勾选“重新开始（清空分类和文章）”清空后重新迁移，或勾选“使用原文章ID”。";
        case RunReason::source_lost:
            return "织梦数据库连接中断（" + result.error + "），" + std::string(kKept) + std::string(kAgain);
        case RunReason::target_lost:
            return "NUVOKCMS数据库连接中断（" + result.error + "），" + std::string(kKept) +
                   std::string(kAgain);
        case RunReason::target_unreadable:
            return "读取NUVOKCMS数据库失败（" + result.error + "），" + std::string(kKept) + "排除问题后" +
                   std::string(kAgain);
        // Here result.error is read as the table's name, not as the cause of a failure as in the
        // cases above.
        case RunReason::target_table_missing:
            return "目标库中没有表 " + result.error +
                   "。勾选“重新开始（清空分类和文章）”后开始迁移会创建它（同时清空分类表和内容表）。";
        case RunReason::stop_requested:
            return "已停止：已写入的数据都已保存，" + std::string(kAgain);
        case RunReason::target_busy:  // the message names neither options nor commands
        case RunReason::lock_lost:
        case RunReason::other_site:
        case RunReason::source_emptied:
        case RunReason::other:
            break;
    }
    return result.message;
}

}  // namespace

// Any kind other than sqlite is named as MySQL.
std::string target_name(site_profile::TargetKind kind) {
    return kind == site_profile::TargetKind::sqlite ? "NUVOKCMS SQLITE" : "NUVOKCMS MYSQL";
}

std::string progress_line(const site_migration::Progress& progress) {
    const auto& step = progress.step;
    // step_index counts from zero: index 1 of 10 steps reads "第2/10步".
    std::string line = "第" + std::to_string(progress.step_index + 1) + "/" +
                       std::to_string(progress.step_count) + "步 " + step.label + "：" +
                       std::to_string(step.done) + "/" + std::to_string(step.total);
    if (step.rows_per_second > 0)
        line += "，每秒" + std::to_string(std::llround(step.rows_per_second)) + "条";
    if (step.finished) {
        line += "，完成";
    } else if (step.seconds_left >= 0) {
        // A negative seconds_left means no estimate and prints nothing; zero is still printed.
        line += "，剩余约" + duration_text(step.seconds_left);
    }
    if (!step.finished && progress.run_seconds_left >= 0)
        line += "，全程剩余约" + duration_text(progress.run_seconds_left);
    return line;
}

// Each step has an equal share of the bar, whatever its row count. Index 1 of 10 steps at 1200 of
// 5000 rows gives (1 + 0.24) / 10 = 0.124, so 124.
int progress_permille(const site_migration::Progress& progress) {
    if (progress.step_count == 0) return 0;
    const auto& step = progress.step;
    // A finished step counts in full even when its total is zero; an unfinished one without a
    // total counts as nothing.
    double share = step.finished ? 1.0 : 0.0;
    // The cap keeps a step whose done count passes its total from taking the next step's share.
    if (!step.finished && step.total > 0)
        share = std::min(1.0, static_cast<double>(step.done) / static_cast<double>(step.total));
    const double whole =
        (static_cast<double>(progress.step_index) + share) / static_cast<double>(progress.step_count);
    return static_cast<int>(std::lround(whole * 1000));
}

std::string run_counts(const site_migration::RunResult& result) {
    std::int64_t already_there = 0, failed = 0;
    for (const auto& step : result.steps) {
        already_there += step.already_there;
        failed += step.failed;
    }
    // Items apart from the tags and detail URLs set on them, as the command line counts.
    std::string counts = "写入" + std::to_string(result.items_written()) + "项";
    if (const std::int64_t tags = result.written_by("tags"); tags > 0)
        counts += "（设置标签" + std::to_string(tags) + "条）";
    if (const std::int64_t urls = result.written_by("urls"); urls > 0)
        counts += "（设置详情页URL" + std::to_string(urls) + "条）";
    counts += "，";
    // This part ends in a comma because the fixed counts follow it; the optional parts after them
    // start with "；" instead.
    if (result.updated() > 0) counts += "已更新" + std::to_string(result.updated()) + "条，";
    counts += "已存在" + std::to_string(already_there) + "条，失败" + std::to_string(failed) + "条";
    if (result.changed() > 0)
        counts += "；织梦中已修改的" + std::to_string(result.changed()) + "条未更新（勾选“" +
                  std::string(site_page::kUpdate) + "”可更新）";
    if (result.both_changed() > 0)
        counts += "；两边都已修改的" + std::to_string(result.both_changed()) + "条保留了NUVOKCMS中的版本";
    if (result.deleted_in_nuvok() > 0)
        counts += "；NUVOKCMS中已删除的" + std::to_string(result.deleted_in_nuvok()) + "条未再写入";
    if (result.failed_updates() > 0) counts += "；更新失败" + std::to_string(result.failed_updates()) + "条";
    return counts;
}

namespace {
// Where the step "网址" put the redirect files: beside the report.
std::string redirect_files_line(const site_verify::Verification& verification,
                                const std::filesystem::path& report) {
    // An empty result adds no line to the message. Below, the first name is appended to the empty
    // string, and later ones follow a "、" appended first.
    if (!verification.urls || !verification.urls->error.empty() || report.empty()) return {};
    std::string files;
    for (std::string_view file : {site_urls::kNginxRedirectsFile, site_urls::kApacheRedirectsFile,
                                  site_urls::kRedirectListFile, site_urls::kRedirectCsvFile})
        (files.empty() ? files : files += "、") += file;
    return "\n跳转规则文件在 " + report.parent_path().string() + "：" + files;
}

// Ends in a comma, since both uses continue the sentence.
constexpr std::string_view kFreshCleared = "“重新开始（清空分类和文章）”已取消勾选，";
}  // namespace

std::string end_message(const site_migration::RunResult& result, const RunEnding& ending) {
    // A refusal returns before anything in the ending is read.
    if (result.outcome == RunOutcome::refused) return "整站迁移未开始：" + page_words(result);
    const std::string cleared = ending.fresh_cleared ? std::string(kFreshCleared) : std::string();
    std::string text;
    if (result.outcome == RunOutcome::completed) {
        text = "整站迁移完成：" + run_counts(result) + "。";
    } else if (ending.stop_clicked) {
        // A user's stop takes precedence over the run's own reason, so page_words is not asked
        // here.
        text = "整站迁移已停止：" + run_counts(result) + "。已写入的数据都已保存，" + cleared +
               "再次点击“开始迁移”会从中断处继续。";
    } else {
        // A lost connection: the run's own words say which and why.
        text = "整站迁移停止：" + page_words(result);
        if (!cleared.empty()) text += "\n" + cleared + "继续时不会再清空。";
    }
    if (const site_verify::Verification* verification = ending.verification) {
        if (!verification->error.empty()) {
            text += "\n核对失败：" + verification->error;
        } else if (!verification->unread.empty()) {
            // Unread tables are reported before complete() is asked, so success is not claimed
            // while their content is unmigrated.
            text += "\n核对：有" + std::to_string(verification->unread.size()) +
                    "个织梦表未能读取，其中的内容未迁移，请看核对报告。";
        } else if (verification->complete()) {
            text += "\n核对：全部应迁移的内容都已迁移";
            if (verification->not_updated > 0)
                text += "，但织梦中已修改的" + std::to_string(verification->not_updated) + "条未更新";
            // "但" appears only once: with 3 not updated and 2 behind, the second part starts with
            // a plain comma; with none not updated, it brings its own "，但".
            if (verification->behind() > 0)
                text += (verification->not_updated > 0 ? "，" : "，但") +
                        std::to_string(verification->behind()) +
                        "条与织梦不一致（两边都已修改、更新失败或织梦中已撤下仍显示），请看核对报告";
            text += "。";
        } else {
            text += "\n核对：有" + std::to_string(verification->missing_listed()) +
                    "条应迁移的内容不在NUVOKCMS中，请看核对报告。";
        }
        text += redirect_files_line(*verification, ending.report);
    }
    // Stands outside the verification block, so a report that could not be written is told even
    // when there is no verification.
    if (!ending.report_error.empty()) text += "\n核对报告未能写入：" + ending.report_error;
    return text;
}

}  // namespace dede::site_page
