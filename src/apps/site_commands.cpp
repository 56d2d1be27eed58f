/*
 * Runs each subcommand from its options to an exit status. All of them read the profile first and
 * return kUsage without one, then check the target. Those that need the source call serve next and
 * go on only if it leaves the status at kComplete. The long-running ones then catch Ctrl+C and
 * hand stop_requested() to the work, so that a stop comes back as a result to report. Results go
 * to stdout and errors to stderr, and kComplete is returned only when the work and its records
 * both succeeded.
 */
#include "apps/site_commands.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "apps/command_session.h"
#include "apps/shell_words.h"
#include "apps/terminal_progress.h"
#include "apps/terminal_questions.h"
#include "common/platform.h"
#include "site_run/files_command.h"
#include "site_run/rollback.h"
#include "site_run/urls_command.h"

using namespace dede::site_profile;
using namespace dede::site_urls;

namespace dede::apps {
namespace {

using namespace site_migration;
using namespace site_verify;

// What a dry run found: what each step would handle, and what it would leave out.
void print_dry_run(const RunResult& result, bool update) {
    std::cout << "试运行，未写入任何数据。将处理：\n";
    for (const StepProgress& step : result.steps)
        std::cout << "  " << step.label << "：" << (step.name == "urls" ? "约 " : "") << step.total
                  << " 条\n";
    if (update)
        std::cout << "更新：将更新 " << result.updated() << " 条（其中替换NUVOKCMS中的修改 "
                  << result.replaced() << " 条），两边都已修改 " << result.both_changed()
                  << " 条，NUVOKCMS中已删除 " << result.deleted_in_nuvok() << " 条，织梦中已撤下将隐藏 "
                  << result.withdrawn() << " 条\n";
    if (result.left_out.empty()) return;
    std::cout << "将不迁移：\n";
    for (const LeftOut& left : result.left_out)
        std::cout << "  " << left.label << "：" << reason_text(MissingReason::not_published) << " "
                  << left.not_published << " 条，" << reason_text(MissingReason::no_addon_row) << " "
                  << left.no_addon_row << " 条，" << reason_text(MissingReason::category_without_code) << " "
                  << left.category_without_code << " 条\n";
}

// The command that continues a stopped fresh run: the same without --fresh.
std::string resume_command(const MigrateOptions& options) {
    // Only the profile and the report folder are carried over. The file "my site.toml" with the
    // folder "out" gives: dede2nuvok migrate 'my site.toml' --report out
    std::string command = "dede2nuvok migrate " + shell_word(options.file);
    if (!options.folder.empty()) command += " --report " + shell_word(options.folder);
    return command;
}

// Every new address asked of the running site; the ones that fail printed.
int check_urls(const SiteProfile& profile, const std::string& base) {
    ExecutionLog log;
    const UrlsCheckResult result = check_site_urls(profile, base, stop_requested(), log);
    if (!result.error.empty()) {
        std::cerr << "dede2nuvok: " << result.error << "\n";
        return kIncomplete;
    }
    // The failures found so far are listed even when the check was stopped early.
    for (const FailedAddress& failed : result.check.failed)
        std::cout << failed.status << " " << failed.address << "（" << failed.origin
                  << (failed.error.empty() ? "" : "；" + failed.error) << "）\n";
    std::cout << "检查新地址 " << result.check.checked << " 个，未返回 200 的 " << result.check.failed.size()
              << " 个。\n";
    // A stopped check with no failures is still incomplete, because the addresses it did not reach
    // are unknown.
    return result.check.finished && result.check.failed.empty() ? kComplete : kIncomplete;
}

}  // namespace

int migrate(const MigrateOptions& options, const Dede2nuvokTexts& texts) {
    auto profile = read_profile(options.file, texts);
    if (!profile) return kUsage;
    if (!target_usable(*profile)) return kIncomplete;
    // A script (no terminal) empties the target as it always did.
    if (options.fresh && !options.dry_run && !options.yes && on_terminal() && !confirm_fresh_start(*profile))
        return kIncomplete;
    int status = kComplete;
    // serve reports failure through status, and its result is kept in a named local so that it
    // lives until the command returns; the migration and the verification below both run within
    // that time.
    const Served served = serve(*profile, options.reload, status);
    if (status != kComplete) return status;
    stop_on_ctrl_c();
    const std::filesystem::path report_folder = report_folder_of(*profile, options.folder);
    ExecutionLog log;
    // Stays empty for a dry run. Each use below either tests it or comes after the dry run has
    // returned, and new code that uses it must do the same.
    std::optional<RunLog> log_file;
    if (!options.dry_run) {
        log_file.emplace(log, report_folder, options.command, *profile);
        // Nothing is written to a target whose run could not be recorded.
        if (!log_file->ok()) return kIncomplete;
    }
    ProgressPrinter printer(stdout, dede::platform::is_terminal(stdout));
    RunSettings settings{*profile, options.fresh, options.dry_run};
    settings.update = options.update;
    settings.force = options.force;
    settings.restore = options.restore;
    // Only a fresh run needs this text: repeating its own command would empty the target again
    // instead of going on.
    if (options.fresh) settings.resume_command = resume_command(options);
    // std::ref hands over this very printer, not a copy, so the time of its last redraw is kept in
    // one object for the whole run.
    const RunResult result = run_site_migration(settings, stop_requested(), std::ref(printer), log);
    // Tested before the dry run's branch, since either kind of run can be refused. The log made
    // above is removed again, as there is no run to record.
    if (result.outcome == RunOutcome::refused) {
        std::cerr << "dede2nuvok: " << result.message << "\n";
        if (log_file) log_file->discard();
        return kIncomplete;
    }
    if (options.dry_run) {
        // A stopped dry run has counted only part of the site, so its figures are not printed as a
        // forecast.
        if (result.outcome == RunOutcome::stopped) {
            std::cerr << "dede2nuvok: " << result.message << "\n";
            return kIncomplete;
        }
        print_dry_run(result, options.update);
        return kComplete;
    }
    // The run's result goes into the verification, unlike in verify(), which has only the profile
    // to go by.
    Verification verification = verify_site(*profile, &result);
    verification.log = log_file->path();
    // The summary is built once and used three times: printed here, given to the report and
    // written as the log's end. Text added to only one of them would make the records differ.
    std::string summary = result.map_note.empty() ? std::string() : result.map_note + "\n";
    summary += written_summary(result);
    if (options.update) summary += "已更新 " + std::to_string(result.updated()) + " 条。\n";
    summary += left_to_nuvok_summary(result);
    if (result.changed() > 0)
        summary +=
            "织梦中已修改的 " + std::to_string(result.changed()) + " 条未更新（加 --update 可更新）。\n";
    std::cout << summary;
    // The verdict tells a stop and how to go on; a failed verification cannot.
    if (result.outcome == RunOutcome::stopped && !verification.error.empty()) {
        std::cout << result.message << "\n";
        summary += result.message + "\n";
    }
    // The report and the log are both finished before their results are combined. Put straight
    // into the condition below, a failed report would leave the log unclosed by this call.
    const bool reported = report(*profile, verification, report_folder.string(), false, &summary);
    const bool logged = log_file->close(summary);
    // A run that was stopped fails here even if the verification finds the target current.
    const bool complete = result.outcome == RunOutcome::completed && verification.current();
    return complete && logged && reported ? kComplete : kIncomplete;
}

int files(const std::string& file, const std::string& folder, bool reload, const std::string& command,
          const Dede2nuvokTexts& texts) {
    auto profile = read_profile(file, texts);
    if (!profile) return kUsage;
    // A profile without a files table is a usage error, found before the target is checked or the
    // source served.
    if (!profile->files) {
        std::cerr << "dede2nuvok: " << file << ": " << texts.no_files_table << "\n";
        return kUsage;
    }
    if (!target_usable(*profile)) return kIncomplete;
    int status = kComplete;
    const Served served = serve(*profile, reload, status);
    if (status != kComplete) return status;
    stop_on_ctrl_c();
    // The work is passed as a callback that borrows the profile by reference, so the profile must
    // stay in this function until run_alone returns. The second callback judges the result:
    // without a files part the run counts as incomplete.
    return run_alone(
        *profile, folder, command, true,
        [&](const ProgressCallback& progress, ExecutionLog& log) {
            return run_files_only(*profile, stop_requested(), progress, log);
        },
        [](const RunResult& result) { return result.files && result.files->complete(); });
}

int urls(const std::string& file, const std::string& folder, bool reload, const std::string& check_base,
         const std::string& command, const Dede2nuvokTexts& texts) {
    auto profile = read_profile(file, texts);
    if (!profile) return kUsage;
    if (!target_usable(*profile)) return kIncomplete;
    int status = kComplete;
    const Served served = serve(*profile, reload, status);
    if (status != kComplete) return status;
    stop_on_ctrl_c();
    // With a base address the command only checks the new addresses and never reaches
    // run_urls_only.
    if (!check_base.empty()) return check_urls(*profile, check_base);
    return run_alone(
        *profile, folder, command, false,
        [&](const ProgressCallback& progress, ExecutionLog& log) {
            return run_urls_only(*profile, stop_requested(), progress, log);
        },
        [](const RunResult& result) {
            // All four must hold: the step ran, reached its end, met no error and left no body
            // failed. One failed body is enough for kIncomplete.
            return result.urls && result.urls->finished && result.urls->error.empty() &&
                   result.urls->bodies_failed == 0;
        });
}

int verify(const std::string& file, const std::string& folder, bool reload, const Dede2nuvokTexts& texts) {
    auto profile = read_profile(file, texts);
    if (!profile) return kUsage;
    if (!target_usable(*profile)) return kIncomplete;
    int status = kComplete;
    const Served served = serve(*profile, reload, status);
    if (status != kComplete) return status;
    const Verification verification = verify_site(*profile);
    // report stands first in the condition, so an incomplete verification is still reported; the
    // other order would skip it just when it is needed.
    return report(*profile, verification, folder) && verification.complete() ? kComplete : kIncomplete;
}

// Reads only the target, so a profile's backup is not served.
int rollback(const std::string& file, const RollbackOptions& options, const Dede2nuvokTexts& texts) {
    auto profile = read_profile(file, texts);
    if (!profile) return kUsage;
    if (!target_usable(*profile)) return kIncomplete;
    // Asked at a terminal as --fresh is; a script removes as it always did.
    if (!options.dry_run && !options.yes && on_terminal() && !confirm_rollback(*profile)) return kIncomplete;
    const bool dry_run = options.dry_run;
    ExecutionLog log;
    const RollbackResult result = rollback_migration({*profile, dry_run, options.force}, log);
    if (result.refused) {
        std::cerr << "dede2nuvok: " << result.message << "\n";
        return kIncomplete;
    }
    std::cout << rollback_summary(result, dry_run);
    // --force removes the rows changed in NuvokCMS, never a category still in use.
    if (std::ranges::any_of(result.kept, [](const KeptRow& row) { return !row.in_use; }))
        std::cout << texts.kept_hint << "\n";
    return result.emptied() ? kComplete : kIncomplete;
}

}  // namespace dede::apps
