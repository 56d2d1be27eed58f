/*
 * Turns a profile file into a SiteProfile, serves the backup it names, and wraps a single step in
 * a log, a verification and a report. Failures are printed to standard error and come back as an
 * empty optional, false or an exit status, so the caller decides when to end. One process-wide
 * flag, g_stop, links the SIGINT handler to the backup load; run_alone does not hand it to the
 * step, which has to read stop_requested() itself.
 */
#include "apps/command_session.h"

#include <csignal>
#include <cstdio>
#include <iostream>

#include "apps/terminal_progress.h"
#include "apps/terminal_questions.h"
#include "common/platform.h"
#include "common/time_text.h"
#include "site_run/target_profile.h"

using namespace dede::site_profile;

namespace dede::apps {
namespace {

using namespace site_migration;
using namespace site_verify;

std::atomic<bool> g_stop{false};

// exchange sets the flag and returns its old value in one step: the first signal gets false and
// just leaves the mark, the second gets true and ends the process. _Exit skips destructors and
// stream flushing, which must not run inside a signal handler.
extern "C" void on_interrupt(int) {
    if (g_stop.exchange(true)) std::_Exit(kIncomplete);
}

}  // namespace

std::atomic<bool>& stop_requested() { return g_stop; }

void stop_on_ctrl_c() { std::signal(SIGINT, on_interrupt); }

std::optional<SiteProfile> read_profile(const std::string& file, const Dede2nuvokTexts& texts) {
    auto loaded = load_site_profile(file);
    if (auto* error = std::get_if<ProfileError>(&loaded)) {
        std::cerr << "dede2nuvok: " << error->text(texts.language) << "\n";
        return std::nullopt;
    }
    // Asked before the move below, while `loaded` still owns the profile, so that the answers
    // travel with it. Without a terminal nobody could answer, and the profile is returned as
    // loaded.
    if (on_terminal()) ask_missing_passwords(std::get<SiteProfile>(loaded));
    return std::get<SiteProfile>(std::move(loaded));
}

bool target_usable(const SiteProfile& profile) {
    const std::string refusal = target_refusal_before_open(profile.target);
    if (refusal.empty()) return true;
    std::cerr << "dede2nuvok: " << refusal << "\n";
    return false;
}

// An empty result has two meanings, and `status` tells them apart: kComplete when the profile
// names no backup, another value when serving failed. Callers must test `status`, not the result.
Served serve(SiteProfile& profile, bool reload, int& status) {
    status = kComplete;
    if (profile.source.backup.empty()) return std::nullopt;
    stop_on_ctrl_c();
    LoadPrinter printer(stdout, dede::platform::is_terminal(stdout));
    auto served = serve_backup(profile, {reload}, std::ref(printer), g_stop);
    if (auto* failure = std::get_if<backup_source::BackupFailure>(&served)) {
        std::cerr << "dede2nuvok: " << failure->message << "\n";
        // A backup that cannot be used counts as a profile error (2); other failures end as an
        // incomplete run (1).
        status = failure->problem == backup_source::BackupProblem::unusable ? kUsage : kIncomplete;
        return std::nullopt;
    }
    Served& source = std::get<Served>(served);
    if (source && !source->chosen().empty()) std::cout << source->chosen() << "\n";
    if (source && !source->loaded_now())
        std::cout << "使用已载入的备份（缓存）：" << source->folder().string() << "\n";
    // `source` is a reference into the variant, so a plain return would try to copy; the move
    // hands over the server.
    return std::move(source);
}

std::filesystem::path report_folder_of(const SiteProfile& profile, const std::string& folder) {
    return folder.empty() ? default_report_folder(profile) : std::filesystem::path(folder);
}

bool report(const SiteProfile& profile, const Verification& verification, const std::string& folder,
            bool files_last, std::string* summary) {
    std::string text = verification_summary(verification, files_last);
    std::string error;
    const auto page =
        write_verification_report(profile, verification, report_folder_of(profile, folder), error);
    // The verdict stays the last line.
    if (!page.empty()) {
        // The search starts before the closing newline, or it would find that one. For "a\nb\n"
        // (size 4) it starts at 2 and finds 1, so the report line goes in at 2, between a and b.
        const std::size_t last = text.rfind('\n', text.size() - 2);
        text.insert(last == std::string::npos ? 0 : last + 1, "核对报告：" + page.string() + "\n");
    }
    std::cout << text;
    if (summary) *summary += text;
    if (page.empty()) {
        std::cerr << "dede2nuvok: " << error << "\n";
        return false;
    }
    return true;
}

void open_report(const std::string& profile_file, const std::string& folder) {
    // Loads the profile again, without read_profile: no password question and no second error
    // message, just a quiet return.
    auto loaded = load_site_profile(profile_file);
    const auto* profile = std::get_if<SiteProfile>(&loaded);
    if (!profile) return;
    const std::filesystem::path page = report_page(report_folder_of(*profile, folder));
    std::error_code error;
    if (!std::filesystem::exists(page, error)) return;
    if (const auto failure = platform::open_in_browser(page)) std::cerr << "dede2nuvok: " << *failure << "\n";
}

RunLog::RunLog(ExecutionLog& log, const std::filesystem::path& folder, const std::string& command,
               const SiteProfile& profile)
    : file_(log, folder, current_local_time(), command, profile) {}

// close() runs here just for a log that is not ok, to print the reason.
bool RunLog::ok() { return file_.ok() || close(); }

bool RunLog::close(std::string_view summary) {
    if (!summary.empty()) file_.end_with(summary);
    if (file_.close()) return true;
    std::cerr << "dede2nuvok: 无法写入执行日志：" << file_.error() << "\n";
    return false;
}

int run_alone(const SiteProfile& profile, const std::string& folder, const std::string& command,
              bool files_last, const StepRun& run, const std::function<bool(const RunResult&)>& whole) {
    const std::filesystem::path report_folder = report_folder_of(profile, folder);
    ExecutionLog log;
    RunLog log_file(log, report_folder, command, profile);
    if (!log_file.ok()) return kIncomplete;
    ProgressPrinter printer(stdout, dede::platform::is_terminal(stdout));
    const RunResult result = run(std::ref(printer), log);
    // Returns before verify_site and report, so a refused start writes no report and its log is
    // discarded.
    if (result.outcome == RunOutcome::refused) {
        std::cerr << "dede2nuvok: " << result.message << "\n";
        log_file.discard();
        return kIncomplete;
    }
    std::string summary;
    if (result.outcome == RunOutcome::stopped) {
        std::cout << result.message << "\n";
        summary = result.message + "\n";
    }
    Verification verification = verify_site(profile, &result);
    verification.log = log_file.path();
    // report fills `summary`, which the log then ends with, so this order matters. Both results
    // are stored before the && below, so a failed report still lets the log close.
    const bool reported = report(profile, verification, report_folder.string(), files_last, &summary);
    const bool logged = log_file.close(summary);
    // The exit status agrees with the last line: a failed verification, or
    // (when the content's verdict is last) missing items, end with 1.
    const bool verdict = files_last ? verification.error.empty() : verification.complete();
    return result.outcome == RunOutcome::completed && whole(result) && verdict && logged && reported
               ? kComplete
               : kIncomplete;
}

}  // namespace dede::apps
