#pragma once
// How dede2nuvok shows a run's progress: on a terminal, one line per step
// that updates itself at most ten times a second; otherwise plain lines.

#include <chrono>
#include <cstdio>
#include <string>

#include "site_run/site_run.h"

namespace dede::site_migration {

// "[2/10] 文章: 1200/5000 写入1150 已存在40 失败10 850条/秒 剩余5秒"
std::string progress_line(const Progress& progress);

class ProgressPrinter {
public:
    ProgressPrinter(std::FILE* out, bool terminal)
        : out_(out), terminal_(terminal), last_(std::chrono::steady_clock::now()) {}
    void operator()(const Progress& progress);

private:
    std::FILE* out_;
    bool terminal_;
    std::chrono::steady_clock::time_point last_;
};

}  // namespace dede::site_migration
