#pragma once
// The log file of one run of dede2nuvok: named by the run's start time, so
// that no run replaces another's; a header that says what ran where (the
// profile without its passwords), the run's log lines as they come, and the
// run's summary and end time at its end.

#include <filesystem>
#include <string>
#include <string_view>

#include "common/safe_file.h"
#include "common/time_text.h"
#include "site_profile/site_profile.h"

namespace dede {
class ExecutionLog;
}  // namespace dede

namespace dede::apps {

// "dede2nuvok-log-20240105-093007.txt" for a run started then; the newest
// run's log is also copied to kLatestLogName when it ends.
inline constexpr std::string_view kLatestLogName = "dede2nuvok-log.txt";
std::string run_log_name(const DateTime& start);

// The header's lines: the version, the start time, the command and the
// profile, each password shown as "******".
std::string run_log_header(const DateTime& start, std::string_view command,
                           const site_profile::SiteProfile& profile);

class RunLogFile {
public:
    // Made in `folder` (created when missing), with the header; the log's
    // lines go to the file from now on.
    RunLogFile(ExecutionLog& log, const std::filesystem::path& folder, const DateTime& start,
               std::string_view command, const site_profile::SiteProfile& profile);
    ~RunLogFile();
    RunLogFile(const RunLogFile&) = delete;
    RunLogFile& operator=(const RunLogFile&) = delete;

    const std::filesystem::path& path() const { return path_; }
    bool ok() const { return file_.ok(); }
    const std::string& error() const { return latest_error_.empty() ? file_.error() : latest_error_; }

    // The run's summary, after its last log line; the log's lines stop here.
    void end_with(std::string_view summary);
    // Closes and removes the file: a start that wrote nothing leaves no log.
    void discard();
    // Closes the file and copies it to the fixed name; false when it could
    // not be written whole.
    bool close();

private:
    void close_file();

    std::filesystem::path path_;
    AppendFile file_;
    ExecutionLog& log_;
    bool listening_ = true;
    std::string latest_error_;
};

}  // namespace dede::apps
