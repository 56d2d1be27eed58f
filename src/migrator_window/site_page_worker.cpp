/*
 * Runs a migration, a check of the new site or an undo on one worker thread and shows its progress
 * and result on the page. start_worker() clears the page, numbers the run and starts the thread;
 * the work then reaches the widgets only through calls queued to the page's thread. Each queued
 * call carries its run's number and does nothing once that run is over. Log lines take a path of
 * their own, through new_lines_ under lines_mutex_. The finish functions join the thread, detach
 * the log listener, show the result and end the background work.
 */
#include <QProgressBar>
#include <algorithm>
#include <exception>
#include <variant>

#include "common/execution_log.h"
#include "common/version.h"
#include "migrator_window/run_texts.h"
#include "migrator_window/site_page.h"
#include "migrator_window/site_page_controls.h"
#include "site_check/check_report.h"
#include "site_run/backup_serving.h"
#include "site_verify/verification.h"
#include "window_common/widget_form.h"

namespace dede {
namespace {

using namespace site_page;
using site_migration::RunOutcome;

// The page's log box keeps the newest lines only; "执行记录" has more, and the log file all.
constexpr std::size_t kShownLogLines = 200;
// Progress reaches the window at most this often.
constexpr auto kProgressInterval = std::chrono::milliseconds(50);

// A backup that could not serve the run, in the page's words: its boxes
// where the command line's message names the profile's keys.
std::string backup_failure_words(const backup_source::BackupFailure& failure,
                                 const site_profile::SourceProfile& source) {
    // A stop comes first, as it needs no explanation of prefixes. Without other prefixes the
    // failure's own message will do; with them the text says which box to fill, naming the prefix
    // if there is just one and asking for one of them if there are several.
    if (failure.problem == backup_source::BackupProblem::stopped) return "载入备份时停止，备份未载入。";
    const std::vector<std::string>& others = failure.other_prefixes;
    if (others.empty()) return failure.message;
    return site_migration::no_prefix_message(source) + "；" + site_migration::other_prefixes_text(others) +
           " 下有（在“DE数据库”页的表前缀框中填 " + (others.size() > 1 ? "其中一个" : others.front()) + "）";
}

// What an exception that escaped the run or the rollback says. Nothing
// below the page throws on purpose: this is a fault, told rather than
// ending the program.
std::string escaped_error(const std::exception_ptr& error) {
    // Rethrowing is the way to reach the type behind an exception_ptr. It must not be null, which
    // holds for the callers here, as they pass std::current_exception() from inside a catch block.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& exception) {
        return exception.what();
    } catch (...) {
        return "未知错误";
    }
}

}  // namespace

// What the worker hands to finish(). It is filled on the worker and shared with the queued call,
// and the worker leaves it alone once that call is posted. An empty verification means none was
// completed; an empty report path means there is no report to open.
struct SiteMigrationPage::RunEnd {
    bool run_returned = false;  // the run ended on its own, with its result
    site_migration::RunResult result;
    std::optional<site_verify::Verification> verification;
    std::filesystem::path report;
    std::string report_error;
};

// Call it on the page's thread while no run is going. Flags, texts and listener are all set before
// the thread exists, so the new run neither sees an old stop_ nor logs a line that is missed.
void SiteMigrationPage::start_worker(std::function<void(std::uint64_t run)> work) {
    stop_ = false;
    closing_ = false;
    report_.clear();
    shown_lines_.clear();
    {
        const std::lock_guard lock(lines_mutex_);
        new_lines_.clear();
    }
    form_.set_text(kRunLog, "");
    form_.set_text(kSummary, "");
    form_.set_text(kProgressLine, "正在连接……");
    qobject_cast<QProgressBar*>(form_.find_control(kProgressBar))->setValue(0);
    set_running(true);
    form_.begin_background_work();
    form_.log().set_listener([this](std::string_view line) { take_log_line(line); });
    // Assigning to a std::thread that is still joinable ends the program, so an earlier thread is
    // joined first. The join also has to precede the reset of last_post_, which the worker's
    // progress callbacks write.
    if (worker_.joinable()) worker_.join();
    last_post_ = {};
    // Calls still queued from an earlier run carry the old number and are dropped by the check in
    // each handler.
    ++run_number_;
    worker_ = std::thread([work = std::move(work), run = run_number_] { work(run); });
}

// Blocks until the worker has returned. The result it posted is still waiting in the queue at that
// point, so the cleanup is done here; with running_ false the late finish call then returns at
// once.
void SiteMigrationPage::stop_and_wait() {
    closing_ = true;
    stop_ = true;
    if (worker_.joinable()) worker_.join();
    if (running_) {
        form_.log().set_listener({});
        set_running(false);
        form_.end_background_work();
    }
}

// Runs on the worker thread. Whichever way it goes, by refusal, result or exception, it posts
// exactly one finish(), without which the page would stay in its running state.
void SiteMigrationPage::run_on_worker(site_migration::RunSettings settings, std::uint64_t run) {
    auto end = std::make_shared<RunEnd>();
    try {
        // The backup's server serves the run and its verification, and is
        // stopped before the run is told to have ended.
        auto served = site_migration::serve_backup(
            settings.profile, {},
            [this, run](const backup_source::LoadProgress& progress) { post_load_progress(progress, run); },
            stop_);
        if (auto* failure = std::get_if<backup_source::BackupFailure>(&served)) {
            end->result.outcome = RunOutcome::refused;
            end->result.message = backup_failure_words(*failure, settings.profile.source);
        } else {
            // The optional is empty when there is no backup to tell of; otherwise the log says
            // whether the backup was loaded now or taken from the cache.
            if (const auto& source = std::get<std::optional<backup_source::BackupSource>>(served)) {
                form_.log().prepend(
                    source->loaded_now()
                        ? "备份已载入：" + settings.profile.source.backup.string() + "，执行时间："
                        : "使用已载入的备份（缓存）：" + source->folder().string() + "，执行时间：");
            }
            migrate_and_verify(settings, run, *end);
        }
    } catch (...) {
        const std::string error = escaped_error(std::current_exception());
        form_.log().prepend("整站迁移意外中止：" + error + "，执行时间：");
        // Before the run returned there is no result to rely on, so a stopped one is put together
        // and any verification dropped. After it, the run's own result stands and the fault came
        // from verifying or reporting: it is told as a report error, unless a report had already
        // been written.
        if (!end->run_returned) {
            end->result = {};
            end->result.outcome = RunOutcome::stopped;
            end->result.message = "意外错误（" + error +
                                  "），迁移已停止；已写入的数据都已保存，再次点击“开始迁移”会从中断处继续。";
            end->verification.reset();
        } else if (end->report.empty()) {
            end->report_error = "意外错误（" + error + "）";
        }
    }
    // The call has to be queued: finish() joins this very thread, so it must run on the page's.
    QMetaObject::invokeMethod(
        this, [this, end, run] { finish(*end, run); }, Qt::QueuedConnection);
}

// Fills `end` piece by piece instead of returning it, so what was reached before an exception is
// still there for the catch block in run_on_worker().
void SiteMigrationPage::migrate_and_verify(site_migration::RunSettings& settings, std::uint64_t run,
                                           RunEnd& end) {
    // The run's first and last lines in the window's log say what ran where, and when it ended.
    form_.log().prepend("整站迁移开始：dede2nuvok " + std::string(kVersion) + "，织梦数据库：" +
                        site_verify::source_name(settings.profile) + "，NUVOKCMS：" +
                        site_verify::target_name(settings.profile) + "，执行时间：");
    end.result = run_(
        settings, stop_,
        [this, run](const site_migration::Progress& progress) { post_progress(progress, run); }, form_.log());
    // Set right after the run and before the verification, so a fault while verifying cannot turn
    // a returned result into a stopped one.
    end.run_returned = true;
    // Also when the window closes: the folder then holds this run's report,
    // not the one before (the window waits for it).
    if (end.result.outcome != RunOutcome::refused) {
        // A stopped run is verified too; a refused one is not. The report is written only if the
        // verification itself had no error.
        end.verification = site_verify::verify_site(settings.profile, &end.result);
        if (end.verification->error.empty()) {
            end.report = site_verify::write_verification_report(settings.profile, *end.verification,
                                                                run_report_folder_, end.report_error);
        }
    }
    const std::string outcome =
        end.result.outcome == RunOutcome::refused ? "整站迁移未开始：" + end.result.message
        : end.verification ? "整站迁移结束：" + site_verify::verification_verdict(*end.verification)
                           : "整站迁移结束：" + end.result.message;
    // "…。，执行时间：" would read badly: the sentence's full stop gives way.
    const bool full_stop = outcome.ends_with("。");
    // The full stop takes several bytes in UTF-8, so its string length is cut and not one char:
    // "结束。" becomes "结束，执行时间：".
    form_.log().prepend(outcome.substr(0, outcome.size() - (full_stop ? std::string("。").size() : 0)) +
                        "，执行时间：");
}

// Follows run_on_worker(): the backup, if one is used, is served for as long as the check lasts,
// and one finish_check() is posted at the end. Check, report path and report error are shared
// pointers because the queued call outlives this function.
void SiteMigrationPage::check_on_worker(site_profile::SiteProfile profile, site_check::CheckSettings settings,
                                        std::uint64_t run) {
    auto check = std::make_shared<site_check::SiteCheck>();
    auto report = std::make_shared<std::filesystem::path>();
    auto report_error = std::make_shared<std::string>();
    try {
        auto served = site_migration::serve_backup(
            profile, {},
            [this, run](const backup_source::LoadProgress& progress) { post_load_progress(progress, run); },
            stop_);
        if (auto* failure = std::get_if<backup_source::BackupFailure>(&served)) {
            check->error = backup_failure_words(*failure, profile.source);
        } else {
            *check = site_check::check_site(
                profile, settings, stop_, form_.log(),
                [this, run](const site_check::CheckProgress& progress) {
                    const auto now = std::chrono::steady_clock::now();
                    // The last report may be skipped here as well; finish_check() sets the bar to
                    // full for a finished check.
                    if (now - last_post_ < kProgressInterval) return;
                    last_post_ = now;
                    const std::string line = "检查中：" + std::to_string(progress.done) + " / " +
                                             std::to_string(progress.total) + "，有问题的页面 " +
                                             std::to_string(progress.wrong);
                    // Thousandths, to suit the bar's 1000: 37 pages of 250 give 148. With a total
                    // of 0 the division is avoided and the bar stays at 0.
                    const int permille =
                        progress.total ? static_cast<int>(progress.done * 1000 / progress.total) : 0;
                    QMetaObject::invokeMethod(
                        this,
                        [this, line, permille, run] {
                            // Tested when the call runs, not when it is posted, as the run may
                            // have ended in between. After a stop the text is left alone while the
                            // bar still moves.
                            if (!running_ || run != run_number_) return;
                            if (!stop_) form_.set_text(kProgressLine, line);
                            qobject_cast<QProgressBar*>(form_.find_control(kProgressBar))->setValue(permille);
                        },
                        Qt::QueuedConnection);
                });
            if (check->error.empty())
                *report = site_check::write_check_report(*check, run_report_folder_, *report_error);
        }
    } catch (...) {
        const std::string error = escaped_error(std::current_exception());
        form_.log().prepend("检查新网站意外中止：" + error + "，执行时间：");
        *check = {};
        // The half-made check is thrown away first, so the page shows this error and no partial
        // figures.
        check->error = "意外错误（" + error + "），检查已停止";
    }
    QMetaObject::invokeMethod(
        this, [this, check, report, report_error, run] { finish_check(*check, *report, *report_error, run); },
        Qt::QueuedConnection);
}

void SiteMigrationPage::post_load_progress(const backup_source::LoadProgress& progress, std::uint64_t run) {
    const auto now = std::chrono::steady_clock::now();
    // The report with everything read passes whatever the interval, so the bar reaches its end;
    // those before it may be dropped.
    if (progress.read < progress.total && now - last_post_ < kProgressInterval) return;
    last_post_ = now;
    QMetaObject::invokeMethod(
        this, [this, progress, run] { show_load_progress(progress, run); }, Qt::QueuedConnection);
}

void SiteMigrationPage::post_progress(const site_migration::Progress& progress, std::uint64_t run) {
    const auto now = std::chrono::steady_clock::now();
    // The end of a step is always posted, even right after another report; only the reports within
    // a step are thinned out.
    if (!progress.step.finished && now - last_post_ < kProgressInterval) return;
    last_post_ = now;
    QMetaObject::invokeMethod(
        this, [this, progress, run] { show_progress(progress, run); }, Qt::QueuedConnection);
}

// The log's listener. It may run on the worker, so it touches no widget and only queues a copy of
// the line. Past 200 waiting lines the oldest goes, since the box could not show it anyway.
void SiteMigrationPage::take_log_line(std::string_view line) {
    const std::lock_guard lock(lines_mutex_);
    new_lines_.emplace_back(line);
    if (new_lines_.size() > kShownLogLines) new_lines_.pop_front();
}

// Runs on the page's thread. The waiting lines are swapped out under the lock and shown after it
// is released, so the worker's logging does not wait for the text box.
void SiteMigrationPage::show_new_log_lines() {
    std::deque<std::string> lines;
    {
        const std::lock_guard lock(lines_mutex_);
        lines.swap(new_lines_);
    }
    if (lines.empty()) return;
    // Lines arrive oldest first and each goes to the front, so the box reads newest first: a, b, c
    // is shown as c, b, a. What exceeds the limit falls off the old end.
    for (std::string& line : lines) shown_lines_.push_front(std::move(line));
    while (shown_lines_.size() > kShownLogLines) shown_lines_.pop_back();
    std::string text;
    for (const std::string& line : shown_lines_) text += line;
    form_.set_text(kRunLog, text);
}

void SiteMigrationPage::show_progress(const site_migration::Progress& progress, std::uint64_t run) {
    if (!running_ || run != run_number_) return;
    if (!stop_) form_.set_text(kProgressLine, progress_line(progress));
    qobject_cast<QProgressBar*>(form_.find_control(kProgressBar))->setValue(progress_permille(progress));
    show_new_log_lines();
}

void SiteMigrationPage::show_load_progress(const backup_source::LoadProgress& progress, std::uint64_t run) {
    if (!running_ || run != run_number_) return;
    if (!stop_) form_.set_text(kProgressLine, backup_source::load_line(progress));
    // An empty load counts as done, so a total of 0 gives 1000 and no division by zero; 3 of 8
    // gives 375.
    const auto permille = progress.total ? progress.read * 1000 / progress.total : 1000;
    qobject_cast<QProgressBar*>(form_.find_control(kProgressBar))->setValue(static_cast<int>(permille));
}

void SiteMigrationPage::finish(const RunEnd& end, std::uint64_t run) {
    // A run the closing window already ended and cleaned up after.
    if (!running_ || run != run_number_) return;
    // Posting this call was the worker's last act, so the join is short. After it no line of this
    // run can still arrive, and show_new_log_lines() below collects the last ones.
    if (worker_.joinable()) worker_.join();
    form_.log().set_listener({});
    show_new_log_lines();

    const auto& result = end.result;
    const site_verify::Verification* verification = end.verification ? &*end.verification : nullptr;
    // A stopped fresh start goes on without emptying again.
    const bool fresh_cleared = fresh_run_ && result.outcome == RunOutcome::stopped;
    // The tick is removed so that the next start carries on from what is already written. Other
    // outcomes leave it as the user set it.
    if (fresh_cleared) form_.set_checked(kFresh, false);
    const std::string message =
        end_message(result, {verification, end.report_error, end.report, stop_, fresh_cleared});
    std::string line = message;
    // The progress line is a single line, so breaks in the message become spaces; the message box
    // gets the text with its breaks.
    std::replace(line.begin(), line.end(), '\n', ' ');
    form_.set_text(kProgressLine, line);
    if (result.outcome == RunOutcome::completed)
        qobject_cast<QProgressBar*>(form_.find_control(kProgressBar))->setValue(1000);
    // Without a verification, after a refusal or a fault, the run's message takes the summary's
    // place.
    std::string summary = verification ? site_verify::verification_summary(*verification) : message + "\n";
    if (!end.report.empty()) summary += "核对报告：" + end.report.string() + "\n";
    form_.set_text(kSummary, summary);
    report_ = end.report;

    set_running(false);
    set_enabled(kOpenReport, !report_.empty());
    // A question about the run ("still running: close?") no longer applies.
    if (pending_question_) pending_question_->reject();
    form_.message(message);
    form_.end_background_work();
}

// The counterpart of finish() for a check, with the same guard and order. An unfinished check
// leaves the bar where it stopped, and a report that could not be written is told in both the
// summary and the message.
void SiteMigrationPage::finish_check(const site_check::SiteCheck& check, const std::filesystem::path& report,
                                     const std::string& report_error, std::uint64_t run) {
    if (!running_ || run != run_number_) return;
    if (worker_.joinable()) worker_.join();
    form_.log().set_listener({});
    show_new_log_lines();
    const std::string verdict = site_check::check_verdict(check);
    std::string summary = site_check::check_summary(check);
    if (!report.empty()) summary += "检查报告：" + report.string() + "\n";
    if (!report_error.empty()) summary += report_error + "\n";
    form_.set_text(kSummary, summary);
    form_.set_text(kProgressLine, verdict);
    if (check.finished) qobject_cast<QProgressBar*>(form_.find_control(kProgressBar))->setValue(1000);
    report_ = report;
    set_running(false);
    set_enabled(kOpenReport, !report_.empty());
    if (pending_question_) pending_question_->reject();
    form_.message(report_error.empty() ? verdict : verdict + "\n" + report_error);
    form_.end_background_work();
}

// No progress is posted, so the log lines gathered meanwhile appear together in finish_undo(). A
// fault is turned into a refused result whose message says that another undo goes on with the
// rest.
void SiteMigrationPage::undo_on_worker(const site_migration::RollbackSettings& settings, std::uint64_t run) {
    auto result = std::make_shared<site_migration::RollbackResult>();
    try {
        *result = site_migration::rollback_migration(settings, form_.log());
    } catch (...) {
        const std::string error = escaped_error(std::current_exception());
        form_.log().prepend("撤销迁移意外中止：" + error + "，执行时间：");
        *result = {};
        result->refused = true;
        result->message = "撤销迁移因意外错误（" + error + "）中止；再次点击“撤销迁移”会撤销余下的内容。";
    }
    QMetaObject::invokeMethod(
        this, [this, result, run] { finish_undo(*result, run); }, Qt::QueuedConnection);
}

// Writes no report and leaves report_ as start_worker() cleared it. The progress line says the
// undo is complete only if emptied() confirms it; the details are in the summary.
void SiteMigrationPage::finish_undo(const site_migration::RollbackResult& result, std::uint64_t run) {
    if (!running_ || run != run_number_) return;
    if (worker_.joinable()) worker_.join();
    form_.log().set_listener({});
    show_new_log_lines();
    const std::string summary = site_migration::rollback_summary(result, false);
    form_.set_text(kSummary, summary);
    form_.set_text(kProgressLine, result.emptied() ? "撤销完成" : "撤销未完成");
    set_running(false);
    form_.message(summary);
    form_.end_background_work();
}

}  // namespace dede
