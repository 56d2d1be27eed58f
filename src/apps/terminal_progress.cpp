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

namespace {
// Plain lines: one when a step finishes, and one every five seconds meanwhile.
bool time_to_print(bool terminal, bool finished, std::chrono::steady_clock::time_point& last) {
    const auto now = std::chrono::steady_clock::now();
    const auto pause = terminal ? std::chrono::milliseconds(100) : std::chrono::milliseconds(5000);
    if (!finished && now - last < pause) return false;
    last = now;
    return true;
}

void print_line(std::FILE* out, bool terminal, bool finished, const std::string& line) {
    if (terminal) {
        std::fprintf(out, "\r\033[K%s%s", line.c_str(), finished ? "\n" : "");
    } else {
        std::fprintf(out, "%s\n", line.c_str());
    }
    std::fflush(out);
}

std::string megabytes(std::uintmax_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return text;
}
}  // namespace

std::string load_line(const backup_source::LoadProgress& progress) {
    const auto percent = progress.total ? progress.read * 100 / progress.total : 100;
    return "载入备份：" + megabytes(progress.read) + "/" + megabytes(progress.total) + " MB（" +
           std::to_string(percent) + "%）";
}

void LoadPrinter::operator()(const backup_source::LoadProgress& progress) {
    const bool finished = progress.read >= progress.total;
    if (ended_) return;
    ended_ = finished;
    if (time_to_print(terminal_, finished, last_)) print_line(out_, terminal_, finished, load_line(progress));
}

void ProgressPrinter::operator()(const Progress& progress) {
    const bool finished = progress.step.finished;
    if (!time_to_print(terminal_, finished, last_)) return;
    print_line(out_, terminal_, finished, progress_line(progress));
}

}  // namespace dede::site_migration
