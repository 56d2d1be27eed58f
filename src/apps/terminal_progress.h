#pragma once
// How dede2nuvok shows a run's progress: on a terminal, one line redrawn in
// place at most ten times a second and never wider than the terminal;
// otherwise plain lines.

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

#include "site_run/site_run.h"
#include "source_backup/backup_loader.h"

namespace dede::apps {

// "[2/10] 文章: 1200/5000 写入1150 已存在40 失败10 850条/秒 剩余5秒"
std::string progress_line(const site_migration::Progress& progress);

// The terminal's line: the times first, so that a cut keeps them.
// "[2/10] 文章: 1200/5000 剩余5秒 全程剩余3分5秒 写入1150 已存在40 失败10 850条/秒"
std::string terminal_progress_line(const site_migration::Progress& progress);

// Columns that a UTF-8 text fills on a terminal: East Asian wide characters
// count two.
int text_columns(std::string_view text);

// The text cut to at most `columns` columns, ending in "…" when cut.
std::string fit_to_columns(std::string_view text, int columns);

// The load of a backup in the same manner: one line that updates itself, or
// plain lines every five seconds and at the end.
class LoadPrinter {
public:
    LoadPrinter(std::FILE* out, bool terminal)
        : out_(out), terminal_(terminal), last_(std::chrono::steady_clock::now()) {}
    void operator()(const backup_source::LoadProgress& progress);

private:
    std::FILE* out_;
    bool terminal_;
    std::chrono::steady_clock::time_point last_;
    bool ended_ = false;
};

class ProgressPrinter {
public:
    // `pause`: the least time between a terminal's redraws.
    ProgressPrinter(std::FILE* out, bool terminal,
                    std::chrono::milliseconds pause = std::chrono::milliseconds(100))
        : out_(out), terminal_(terminal), pause_(pause), last_(std::chrono::steady_clock::now()) {}
    void operator()(const site_migration::Progress& progress);

private:
    std::FILE* out_;
    bool terminal_;
    std::chrono::milliseconds pause_;
    std::chrono::steady_clock::time_point last_;
};

}  // namespace dede::apps
