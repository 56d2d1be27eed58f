/*
 * Turns progress reports into lines and decides when to print them. Each printer first asks
 * time_to_print whether a line is due, then builds it and gives it to print_line, which redraws in
 * place on a terminal and appends a plain line elsewhere. A finished report is never held back by
 * the pause, so the final counts are shown. Widths are counted in terminal columns, because a line
 * that wraps could not be redrawn in place.
 */
#include "terminal_progress.h"

#include <cmath>
#include <utility>

#include "common/platform.h"
#include "common/time_text.h"

using namespace dede::site_migration;

namespace dede::apps {
namespace {

std::string step_head(const Progress& progress) {
    const StepProgress& step = progress.step;
    // step_index counts from zero, so index 1 of 10 steps shows as "[2/10]".
    return "[" + std::to_string(progress.step_index + 1) + "/" + std::to_string(progress.step_count) + "] " +
           step.label + ": " + std::to_string(step.done) + "/" + std::to_string(step.total);
}

// `failed_first`: the failures come first, so that a line cut to the
// terminal's width still shows them.
std::string step_counts(const StepProgress& step, bool failed_first = false) {
    const std::string failed = " 失败" + std::to_string(step.failed);
    std::string counts = (failed_first ? failed : std::string()) + " 写入" + std::to_string(step.written);
    if (step.updated > 0) counts += " 已更新" + std::to_string(step.updated);
    counts += " 已存在" + std::to_string(step.already_there) + (failed_first ? std::string() : failed);
    if (step.rows_per_second > 0) counts += " " + std::to_string(std::lround(step.rows_per_second)) + "条/秒";
    return counts;
}

std::string step_time_left(const StepProgress& step) {
    // A negative value stands for no estimate and shows nothing, while zero still prints as
    // "剩余0秒".
    if (step.finished || step.seconds_left < 0) return {};
    return " 剩余" + std::to_string(std::lround(step.seconds_left)) + "秒";
}

constexpr std::string_view kEllipsis = "…";  // one column

}  // namespace

std::string progress_line(const Progress& progress) {
    return step_head(progress) + step_counts(progress.step) + step_time_left(progress.step);
}

std::string terminal_progress_line(const Progress& progress) {
    std::string line = step_head(progress) + step_time_left(progress.step);
    if (!progress.step.finished && progress.run_seconds_left >= 0)
        line += " 全程剩余" + duration_text(progress.run_seconds_left);
    // A finished step shows no times, and its failures move to the front: "[2/10] 文章: 5000/5000
    // 失败10 写入4950 已存在40".
    return line + step_counts(progress.step, progress.step.finished);
}

int text_columns(std::string_view text) {
    const dede::platform::TextColumns widths;
    int columns = 0;
    while (!text.empty()) {
        const auto [length, width] = widths.next(text);
        columns += width;
        // length is in bytes and width in columns; the loop ends only because each pass removes at
        // least one byte.
        text.remove_prefix(length);
    }
    return columns;
}

std::string fit_to_columns(std::string_view text, int columns) {
    if (text_columns(text) <= columns) return std::string(text);
    if (columns < 1) return {};
    const dede::platform::TextColumns widths;
    std::string_view rest = text;
    int used = 0;
    while (!rest.empty()) {
        const auto [length, width] = widths.next(rest);
        // One column is held back for the ellipsis. "文章: 12" fills eight columns; cut to five it
        // becomes "文章…", and cut to four "文…", because the second character would need a fourth
        // column. Characters are taken whole, so no UTF-8 sequence is split.
        if (used + width > columns - 1) break;
        used += width;
        rest.remove_prefix(length);
    }
    return std::string(text.substr(0, text.size() - rest.size())) + std::string(kEllipsis);
}

namespace {

// Plain lines: one when a step finishes, and one every five seconds meanwhile.
bool time_to_print(bool terminal, std::chrono::milliseconds pause, bool finished,
                   std::chrono::steady_clock::time_point& last) {
    const auto now = std::chrono::steady_clock::now();
    // last moves only when a line is printed, so skipped reports do not push the next line further
    // away. The printers set it when they are made, so an unfinished step's first line waits as
    // well.
    if (!finished && now - last < (terminal ? pause : std::chrono::milliseconds(5000))) return false;
    last = now;
    return true;
}

void print_line(std::FILE* out, bool terminal, bool finished, std::string line) {
    if (terminal) {
        // One column short of the edge: a line that fills the last column
        // makes some terminals wrap, and the next redraw would land below.
        if (const int columns = dede::platform::terminal_columns(out); columns > 0)
            line = fit_to_columns(line, columns - 1);
        // The carriage return and the erase code clear the old line, so a shorter one leaves no
        // remains. The line feed comes only at the end of a step, which keeps its last line on the
        // screen.
        std::fprintf(out, "\r\033[K%s%s", line.c_str(), finished ? "\n" : "");
    } else {
        std::fprintf(out, "%s\n", line.c_str());
    }
    // A redrawn line has no line feed, so without the flush it could stay in the buffer.
    std::fflush(out);
}

}  // namespace

void LoadPrinter::operator()(const backup_source::LoadProgress& progress) {
    const bool finished = progress.read >= progress.total;
    // Reports that come after the total was reached are dropped, or the closing line would be
    // printed again.
    if (ended_) return;
    ended_ = finished;
    if (time_to_print(terminal_, std::chrono::milliseconds(100), finished, last_))
        print_line(out_, terminal_, finished, backup_source::load_line(progress));
}

void ProgressPrinter::operator()(const Progress& progress) {
    const bool finished = progress.step.finished;
    if (!time_to_print(terminal_, pause_, finished, last_)) return;
    print_line(out_, terminal_, finished,
               terminal_ ? terminal_progress_line(progress) : progress_line(progress));
}

}  // namespace dede::apps
