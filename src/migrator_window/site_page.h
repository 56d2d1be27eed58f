#pragma once
// The page "整站迁移": the whole-site run started from the window. The run
// goes on a worker thread; its progress and log lines reach the window as
// queued calls, at most about twenty times a second, and its end as one
// more. Meanwhile the manual buttons and the page's start button are
// disabled; every way a run ends enables them again. A run from a backup
// first loads it into a private server, started on the worker thread (the
// kernel ends the server when the thread that started it ends) and stopped
// when the run has ended. The page's buttons are in site_page.cpp, its
// runs on the worker thread in site_page_worker.cpp, its profile and the
// files chosen for it in site_page_profile.cpp.

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "site_check/site_check.h"
#include "site_run/rollback.h"
#include "site_run/site_run.h"
#include "source_backup/backup_loader.h"

namespace dede {

class ExecutionLog;
class WidgetForm;

class SiteMigrationPage : public QObject {
public:
    // `manual_buttons`: the window's operation buttons, disabled during a run.
    SiteMigrationPage(WidgetForm& form, site_profile::TargetKind target,
                      std::vector<std::string> manual_buttons, QObject* parent = nullptr);
    ~SiteMigrationPage() override;

    bool running() const { return running_; }
    // Says on the page where the window's whole log goes (or why it cannot).
    void show_log_file(const std::filesystem::path& file, const std::string& error);
    // Stops a run and waits for it (the window is closing): what was written
    // stays, no verification follows.
    void stop_and_wait();
    // A question shown while a run goes on that its end answers: the run's
    // end rejects it.
    void dismiss_at_run_end(QDialog* dialog);

    // The whole-site run the page starts; a test puts one in its place that
    // fails its own way. Whatever it throws ends the run with a message.
    using SiteRun = std::function<site_migration::RunResult(
        const site_migration::RunSettings&, const std::atomic<bool>& stop,
        const site_migration::ProgressCallback&, ExecutionLog&)>;
    void replace_run(SiteRun run) { run_ = std::move(run); }

private:
    struct RunEnd;

    void start();
    // "重新开始" names the target and the rows it removes and asks first.
    bool confirm_fresh_start(const site_profile::TargetProfile& target);
    std::filesystem::path report_folder(const site_profile::SiteProfile& profile) const;
    void stop();
    void load_profile();
    void save_profile();
    void open_report();
    void choose_dede_root();
    void choose_nuvok_root();
    void choose_folder_into(std::string_view box);
    // "撤销迁移": asks with the map's counts, then removes on the worker.
    void undo();
    // "检查新网站": the site at the address box, page by page, on the worker.
    void check_new_site();
    void finish_check(const site_check::SiteCheck& check, const std::filesystem::path& report,
                      const std::string& report_error, std::uint64_t run);
    void finish_undo(const site_migration::RollbackResult& result, std::uint64_t run);
    void choose_backup();

    // On the worker thread.
    // `run` numbers the run, so that what a run posts never reaches a later one.
    void run_on_worker(site_migration::RunSettings settings, std::uint64_t run);
    void migrate_and_verify(site_migration::RunSettings& settings, std::uint64_t run, RunEnd& end);
    void undo_on_worker(const site_migration::RollbackSettings& settings, std::uint64_t run);
    void post_progress(const site_migration::Progress& progress, std::uint64_t run);
    void check_on_worker(site_profile::SiteProfile profile, site_check::CheckSettings settings,
                         std::uint64_t run);
    void post_load_progress(const backup_source::LoadProgress& progress, std::uint64_t run);
    void take_log_line(std::string_view line);

    // On the window's thread.
    void show_progress(const site_migration::Progress& progress, std::uint64_t run);
    void show_load_progress(const backup_source::LoadProgress& progress, std::uint64_t run);
    void show_new_log_lines();
    void finish(const RunEnd& end, std::uint64_t run);
    // Starts `work` on the worker as a run of the page (buttons disabled, log shown).
    void start_worker(std::function<void(std::uint64_t run)> work);
    void set_running(bool running);
    void set_enabled(std::string_view control, bool enabled);

    WidgetForm& form_;
    site_profile::TargetKind target_;
    std::vector<std::string> manual_buttons_;
    SiteRun run_ = site_migration::run_site_migration;
    std::thread worker_;
    std::atomic<bool> stop_{false};
    bool fresh_run_ = false;  // the run started empties the tables first
    std::atomic<bool> closing_{false};
    bool running_ = false;
    std::uint64_t run_number_ = 0;
    std::chrono::steady_clock::time_point run_started_{};  // for the bar's share of the time
    int run_permille_ = 0;  // the bar's last value of the run's own progress (not the backup's load)
    std::filesystem::path report_;
    // The folder of the profile last loaded or saved, and of the window's log:
    // where the reports go rather than the folder the window was started in.
    std::filesystem::path profile_folder_, log_folder_;
    std::filesystem::path run_report_folder_;  // the running run's, set before it starts
    QPointer<QDialog> pending_question_;

    // Worker side: when progress was last posted.
    std::chrono::steady_clock::time_point last_post_;
    // Log lines the worker added since the window last showed them.
    std::mutex lines_mutex_;
    std::deque<std::string> new_lines_;
    // The newest log lines, newest first, as the page's log box shows them.
    std::deque<std::string> shown_lines_;
};

}  // namespace dede
