/*
 * Ties a window's execution log to a file of its own in the user's state folder. The constructor
 * makes the folder, opens the file and hands the log a callback that writes a line and reports
 * whether the file is still good. The destructor takes that callback away again, so the log has to
 * outlive this object.
 */
#include "window_common/window_log_file.h"

#include <unistd.h>

#include <cstdlib>

#include "common/execution_log.h"
#include "common/time_text.h"

namespace dede {
namespace {

// The start time as part of a file name: 20221025-090503.
std::string start_text() {
    const DateTime now = current_local_time();
    return format_date_time(now, "yyyyMMdd", "hhmmss", true).insert(8, "-");
}

}  // namespace

std::filesystem::path window_log_folder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME is passed over, as the XDG rules ask.
    if (state && *state == '/') return std::filesystem::path(state) / "dede2nuvok";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/tmp") / ".local" / "state" / "dede2nuvok";
}

WindowLogFile::WindowLogFile(ExecutionLog& log, std::string_view program) : log_(log) {
    const std::filesystem::path folder = window_log_folder();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // The process id tells apart two windows started in the same second.
    path_ = folder / (std::string(program) + "-" + start_text() + "-" + std::to_string(getpid()) + ".log");
    file_ = std::make_unique<AppendFile>(path_);
    if (!file_->ok()) return;
    log_.copy_lines_to(
        [file = file_.get()](std::string_view line) {
            file->write(line);
            return file->ok();
        },
        kWindowLogLines);
}

// The callback holds a bare pointer to the file, so it must go before the members are destroyed.
WindowLogFile::~WindowLogFile() { log_.copy_lines_to({}, 0); }

std::string WindowLogFile::error() const { return file_->error(); }

}  // namespace dede
