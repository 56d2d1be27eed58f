#pragma once
// What every subcommand of dede2nuvok does around its own work: reads the
// profile (asking for a missing password at a terminal), serves its backup,
// stops on Ctrl+C, keeps the run's log file beside the report, and prints
// the summary and writes the report. Exit status: 0 complete, 1 incomplete
// (something missing, or the run stopped), 2 usage and profile errors.

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "apps/dede2nuvok_texts.h"
#include "apps/run_log_file.h"
#include "common/execution_log.h"
#include "site_profile/site_profile.h"
#include "site_run/backup_serving.h"
#include "site_run/site_run.h"
#include "site_verify/verification.h"

namespace dede::apps {

constexpr int kComplete = 0;
constexpr int kIncomplete = 1;
constexpr int kUsage = 2;

// Set by the first Ctrl+C once `stop_on_ctrl_c` was called: the run stops
// between two rows. A second Ctrl+C ends the program at once.
std::atomic<bool>& stop_requested();
void stop_on_ctrl_c();

// The profile, or nothing with the reason on standard error.
std::optional<site_profile::SiteProfile> read_profile(const std::string& file, const Dede2nuvokTexts& texts);

// False, with the reason on standard error, when the profile's target is no
// NuvokCMS database (a missing or foreign file): told before the log and the
// report are written beside it.
[[nodiscard]] bool target_usable(const site_profile::SiteProfile& profile);

using Served = std::optional<backup_source::BackupSource>;

// A profile that reads a backup gets its server here, for the command's
// lifetime; `status` is set when that failed.
Served serve(site_profile::SiteProfile& profile, bool reload, int& status);

std::filesystem::path report_folder_of(const site_profile::SiteProfile& profile, const std::string& folder);

// Opens the report that the command just wrote in the default browser
// (--open); says why on standard error when it cannot.
void open_report(const std::string& profile_file, const std::string& folder);

// Prints the summary and writes the report; false, with the reason on
// standard error, when the report could not be written. `summary` gets what
// was printed, for the log.
[[nodiscard]] bool report(const site_profile::SiteProfile& profile,
                          const site_verify::Verification& verification, const std::string& folder,
                          bool files_last = false, std::string* summary = nullptr);

// The run's log file, beside the report. Its lines end with the summary.
class RunLog {
public:
    RunLog(ExecutionLog& log, const std::filesystem::path& folder, const std::string& command,
           const site_profile::SiteProfile& profile);

    const std::filesystem::path& path() const { return file_.path(); }
    // False, with the reason on standard error, when the log cannot be written.
    [[nodiscard]] bool ok();
    bool close(std::string_view summary = {});
    // A start refused before anything was written leaves no log.
    void discard() { file_.discard(); }

private:
    RunLogFile file_;
};

using StepRun =
    std::function<site_migration::RunResult(const site_migration::ProgressCallback&, ExecutionLog&)>;

// One step alone on a target migrated before (`files`, `urls`): its log
// beside the report, its progress, then the verification and the report.
// Complete when the run completed and `whole` finds the step's part whole.
int run_alone(const site_profile::SiteProfile& profile, const std::string& folder, const std::string& command,
              bool files_last, const StepRun& run,
              const std::function<bool(const site_migration::RunResult&)>& whole);

}  // namespace dede::apps
