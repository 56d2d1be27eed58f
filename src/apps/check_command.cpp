/*
 * Runs the site check as a terminal command and turns its outcome into an exit status. A profile
 * that can't be read, a failed serve step or an error from the check ends the run early; otherwise
 * the first problems, the report's path and the summary go to stdout. Progress and errors go to
 * stderr, so redirected results stay free of them.
 */
#include "apps/check_command.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>

#include "apps/command_session.h"
#include "common/execution_log.h"
#include "site_check/check_report.h"

using namespace dede::site_check;

namespace dede::apps {

namespace {

using namespace site_migration;

// The wrong pages the terminal lists before it points to the report.
constexpr std::size_t kListedPages = 20;

// One line redrawn in place at a terminal, a few times a second.
class CheckProgressLine {
public:
    explicit CheckProgressLine(bool terminal) : terminal_(terminal) {}
    void operator()(const CheckProgress& progress) {
        const auto now = std::chrono::steady_clock::now();
        // Calls within 200 ms of the last drawn one are dropped, so the line left on screen can
        // lag behind the final counts.
        if (!terminal_ || now - last_ < std::chrono::milliseconds(200)) return;
        last_ = now;
        std::fprintf(stderr, "\r检查中：%lld / %lld，有问题的页面 %lld   ",
                     static_cast<long long>(progress.done), static_cast<long long>(progress.total),
                     static_cast<long long>(progress.wrong));
        shown_ = true;
    }
    void end() const {
        if (shown_) std::fputs("\n", stderr);
    }

private:
    bool terminal_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point last_{};
};

}  // namespace

int check(const CheckOptions& options, const Dede2nuvokTexts& texts) {
    auto profile = read_profile(options.file, texts);
    if (!profile) return kUsage;
    int status = kComplete;
    const Served served = serve(*profile, options.reload, status);
    if (status != kComplete) return status;
    stop_on_ctrl_c();
    ExecutionLog log;
    CheckProgressLine line(isatty(STDERR_FILENO) == 1);
    // Passed by reference so that shown_ is set on this object; with a copy, end() could miss that
    // a line was drawn.
    const SiteCheck result = check_site(*profile, options.settings, stop_requested(), log, std::ref(line));
    line.end();
    if (!result.error.empty()) {
        std::cerr << "dede2nuvok: " << result.error << "\n";
        return kIncomplete;
    }
    // Counts problems, not pages, and keeps counting past the limit: with 23 problems, 20 are
    // printed and the closing line says 23.
    std::size_t listed = 0;
    for (const WrongPage& page : result.wrong)
        for (const PageProblem& problem : page.problems)
            if (listed++ < kListedPages)
                std::cout << page.address << "  " << problem_kind_info(problem.kind).label << "："
                          << problem.detail << "\n";
    if (listed > kListedPages) std::cout << "……共 " << listed << " 处，全部见报告。\n";
    std::string text = check_summary(result);
    std::string error;
    const auto page = write_check_report(result, report_folder_of(*profile, options.folder), error);
    // The verdict stays the last line.
    if (!page.empty()) {
        // Starting at size - 2 skips the final newline: in "a\nb\n" the search finds index 1, and
        // the path goes in before "b".
        const std::size_t last = text.rfind('\n', text.size() - 2);
        text.insert(last == std::string::npos ? 0 : last + 1, "检查报告：" + page.string() + "\n");
    }
    std::cout << text;
    if (page.empty()) {
        std::cerr << "dede2nuvok: " << error << "\n";
        return kIncomplete;
    }
    // A check that ran to its end still returns kIncomplete when it found problems.
    return result.all_right() ? kComplete : kIncomplete;
}

}  // namespace dede::apps
