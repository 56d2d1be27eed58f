#pragma once
// The file that keeps every line of a window's execution log, so that the
// log itself keeps only the newest lines in memory however long the window
// runs. One file per window, named by the program and its start, in the
// user's state folder ($XDG_STATE_HOME/dede2nuvok, or
// ~/.local/state/dede2nuvok).

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "common/safe_file.h"

namespace dede {

class ExecutionLog;

// The newest lines a window's log keeps in memory.
inline constexpr std::size_t kWindowLogLines = 10000;

class WindowLogFile {
public:
    // Opens the file and has `log` copy every line into it. When the file
    // cannot be made, the log keeps every line and error() says why.
    WindowLogFile(ExecutionLog& log, std::string_view program);
    ~WindowLogFile();
    WindowLogFile(const WindowLogFile&) = delete;
    WindowLogFile& operator=(const WindowLogFile&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Empty while the file takes every line.
    std::string error() const;

private:
    ExecutionLog& log_;
    std::filesystem::path path_;
    std::unique_ptr<AppendFile> file_;
};

std::filesystem::path window_log_folder();

}  // namespace dede
