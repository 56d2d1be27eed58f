#pragma once
// The page "整站迁移": the whole-site run started from the window. The run
// goes on a worker thread; its progress and log lines reach the window as
// queued calls, at most about twenty times a second, and its end as one
// more. Meanwhile the manual buttons and the page's start button are
// disabled; every way a run ends enables them again.

#include <QObject>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "site_run/site_run.h"

namespace dede {

class WidgetForm;

class SiteMigrationPage : public QObject {
public:
    // `manual_buttons`: the window's operation buttons, disabled during a run.
    SiteMigrationPage(WidgetForm& form, site_migration::TargetKind target,
                      std::vector<std::string> manual_buttons, QObject* parent = nullptr);
    ~SiteMigrationPage() override;

    bool running() const { return running_; }
    // Says on the page where the window's whole log goes (or why it cannot).
    void show_log_file(const std::filesystem::path& file, const std::string& error);
    // Stops a run and waits for it (the window is closing): what was written
    // stays, no verification follows.
    void stop_and_wait();

private:
    struct RunEnd;

    void start();
    void stop();
    void load_profile();
    void save_profile();
    void open_report();
    void choose_dede_root();
    void choose_nuvok_root();
    void choose_folder_into(std::string_view box);

    // On the worker thread.
    // `run` numbers the run, so that what a run posts never reaches a later one.
    void run_on_worker(site_migration::RunSettings settings, std::uint64_t run);
    void post_progress(const site_migration::Progress& progress, std::uint64_t run);
    void take_log_line(std::string_view line);

    // On the window's thread.
    void show_progress(const site_migration::Progress& progress, std::uint64_t run);
    void show_new_log_lines();
    void finish(const RunEnd& end, std::uint64_t run);
    void set_running(bool running);
    void set_enabled(std::string_view control, bool enabled);

    WidgetForm& form_;
    site_migration::TargetKind target_;
    std::vector<std::string> manual_buttons_;
    std::thread worker_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> closing_{false};
    bool running_ = false;
    std::uint64_t run_number_ = 0;
    std::filesystem::path report_;

    // Worker side: when progress was last posted.
    std::chrono::steady_clock::time_point last_post_;
    // Log lines the worker added since the window last showed them.
    std::mutex lines_mutex_;
    std::deque<std::string> new_lines_;
    // The newest log lines, newest first, as the page's log box shows them.
    std::deque<std::string> shown_lines_;
};

}  // namespace dede
