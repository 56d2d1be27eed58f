#include "terminal_progress.h"

#include <cmath>

namespace dede::site_migration {

std::string progress_line(const Progress& progress) {
    const StepProgress& step = progress.step;
    std::string line = "[" + std::to_string(progress.step_index + 1) + "/" +
                       std::to_string(progress.step_count) + "] " + step.label + ": " +
                       std::to_string(step.done) + "/" + std::to_string(step.total) + " 写入" +
                       std::to_string(step.written) + " 已存在" + std::to_string(step.already_there) +
                       " 失败" + std::to_string(step.failed);
    if (step.rows_per_second > 0) line += " " + std::to_string(std::lround(step.rows_per_second)) + "条/秒";
    if (!step.finished && step.seconds_left >= 0)
        line += " 剩余" + std::to_string(std::lround(step.seconds_left)) + "秒";
    return line;
}

void ProgressPrinter::operator()(const Progress& progress) {
    const auto now = std::chrono::steady_clock::now();
    const bool finished = progress.step.finished;
    // Plain lines: one per finished step, and one every five seconds meanwhile.
    const auto pause = terminal_ ? std::chrono::milliseconds(100) : std::chrono::milliseconds(5000);
    if (!finished && now - last_ < pause) return;
    last_ = now;
    const std::string line = progress_line(progress);
    if (terminal_) {
        std::fprintf(out_, "\r\033[K%s%s", line.c_str(), finished ? "\n" : "");
    } else {
        std::fprintf(out_, "%s\n", line.c_str());
    }
    std::fflush(out_);
}

}  // namespace dede::site_migration
