/*
 * Follows log lines from prepend() to the places they can end up: the kept text, a form's box, a
 * sink, a file callback and a listener. Most tests pass in a fixed clock, so that whole texts can
 * be compared. The later ones set a limit on the kept lines and check what is dropped, what is
 * kept when the file fails, and how a box that lags behind is brought up to date.
 */
#include "common/execution_log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/memory_form.h"

namespace dede {
namespace {

TEST(ExecutionLog, NewestLineFirstAndBoxOnlyOnShowLog) {
    testing::MemoryForm form;
    form.log_prepend("第一。执行时间：");
    form.log_prepend("第二。执行时间：");
    EXPECT_EQ(form.log().text(),
              "第二。执行时间：2022年10月25日9时5分3秒\r\n第一。执行时间：2022年10月25日9时5分3秒\r\n");
    // Logging alone leaves the box empty; show_log() is what copies the text into it.
    EXPECT_EQ(form.text("执行记录"), "");
    form.show_log();
    EXPECT_EQ(form.text("执行记录"), form.log().text());
}

TEST(ExecutionLog, ReadsBetweenLinesKeepNewestFirst) {
    ExecutionLog log([] { return DateTime{2022, 1, 2, 3, 4, 5}; });
    EXPECT_EQ(log.text(), "");
    log.prepend("a");
    EXPECT_EQ(log.text(), "a2022年1月2日3时4分5秒\r\n");
    log.prepend("b");
    log.prepend("c");
    EXPECT_EQ(log.text(), "c2022年1月2日3时4分5秒\r\nb2022年1月2日3时4分5秒\r\na2022年1月2日3时4分5秒\r\n");
    // A second read gives the same text, so reading uses nothing up.
    EXPECT_EQ(log.text(), "c2022年1月2日3时4分5秒\r\nb2022年1月2日3时4分5秒\r\na2022年1月2日3时4分5秒\r\n");
}

TEST(ExecutionLog, ASinkGetsEachLineAsItComesAndTheLogKeepsNone) {
    ExecutionLog log([] { return DateTime{2022, 1, 2, 3, 4, 5}; });
    std::string sent;
    log.send_lines_to([&](std::string_view line) { sent += line; });
    log.prepend("a");
    log.prepend("b");
    // The sink is sent lines in the order they come, oldest first, the reverse of text().
    EXPECT_EQ(sent, "a2022年1月2日3时4分5秒\r\nb2022年1月2日3时4分5秒\r\n");
    EXPECT_EQ(log.text(), "");
}

// Lines "1".."n" with the fixed time, newest first, as text() holds them.
std::string lines_newest_first(int from, int to) {
    std::string text;
    for (int i = to; i >= from; --i) text += std::to_string(i) + "2022年1月2日3时4分5秒\r\n";
    return text;
}

TEST(ExecutionLog, KeepsTheNewestLinesAndItsFileAll) {
    ExecutionLog log([] { return DateTime{2022, 1, 2, 3, 4, 5}; });
    log.prepend("1");
    log.prepend("2");
    std::string file;
    // The callback answers whether it stored the line; the last argument is how many lines the log
    // itself goes on keeping.
    log.copy_lines_to(
        [&](std::string_view line) {
            file.insert(0, line);  // newest first, to compare with text()
            return true;
        },
        3);
    EXPECT_EQ(file, lines_newest_first(1, 2)) << "lines from before the file go to it too";
    log.prepend("3");
    EXPECT_EQ(log.text(), lines_newest_first(1, 3));
    // Read between lines and not: the oldest go, from the text and from lines not yet read.
    for (int i = 4; i <= 6; ++i) log.prepend(std::to_string(i));
    EXPECT_EQ(log.text(), lines_newest_first(4, 6));
    for (int i = 7; i <= 1000; ++i) log.prepend(std::to_string(i));
    EXPECT_EQ(log.text(), lines_newest_first(998, 1000));
    EXPECT_EQ(file, lines_newest_first(1, 1000));
}

TEST(ExecutionLog, AFailedFileMakesTheLogKeepEveryLineFromThen) {
    ExecutionLog log([] { return DateTime{2022, 1, 2, 3, 4, 5}; });
    int stored = 0;
    log.copy_lines_to([&](std::string_view) { return ++stored <= 3; }, 2);
    for (int i = 1; i <= 8; ++i) log.prepend(std::to_string(i));
    // Line 1 is in the file only; 4 on did not reach it.
    EXPECT_EQ(log.text(), lines_newest_first(2, 8));
    EXPECT_EQ(stored, 4);
}

TEST(ExecutionLog, CatchUpGivesANewerPartOrTheWholeKeptText) {
    ExecutionLog log([] { return DateTime{2022, 1, 2, 3, 4, 5}; });
    log.copy_lines_to([](std::string_view) { return true; }, 4);
    for (int i = 1; i <= 3; ++i) log.prepend(std::to_string(i));
    struct Case {
        // The box's own state: the number of the newest line it has and how many lines it holds.
        // The log compares these with its own to choose between sending only newer lines and
        // sending everything.
        std::uint64_t through;
        std::size_t count;
        int add;  // lines added first
        bool whole;
        std::string text;
        std::uint64_t new_through;
        std::size_t new_count;
    };
    const Case cases[] = {
        {0, 0, 0, false, lines_newest_first(1, 3), 3, 3},  // an empty box
        {3, 3, 0, false, "", 3, 3},                        // nothing new
        {3, 3, 1, false, lines_newest_first(4, 4), 4, 4},  // in front, none dropped
        {4, 4, 2, true, lines_newest_first(3, 6), 6, 4},   // lines 1 and 2 dropped
        {9, 4, 0, true, lines_newest_first(3, 6), 6, 4},   // a box ahead of the log
    };
    int next = 4;
    for (const Case& c : cases) {
        for (int i = 0; i < c.add; ++i) log.prepend(std::to_string(next++));
        const ExecutionLog::CatchUp update = log.catch_up(c.through, c.count);
        EXPECT_EQ(update.whole, c.whole) << c.through;
        EXPECT_EQ(update.text, c.text) << c.through;
        EXPECT_EQ(update.through, c.new_through) << c.through;
        EXPECT_EQ(update.count, c.new_count) << c.through;
    }
}

TEST(ExecutionLog, WorkerLinesReachTheListenerAndTheReaderWhole) {
    // A worker thread logs while the window reads: every line arrives once,
    // whole, and the listener sees each as it is added.
    ExecutionLog log([] { return DateTime{2022, 1, 2, 3, 4, 5}; });
    // Atomic because it is raised while the worker logs and polled by the loop below.
    std::atomic<int> heard = 0;
    log.set_listener([&](std::string_view line) {
        if (line.starts_with("row") && line.ends_with("\r\n")) ++heard;
    });
    constexpr int kLines = 5000;
    std::thread worker([&] {
        for (int i = 0; i < kLines; ++i) log.prepend("row" + std::to_string(i));
    });
    while (heard < kLines) (void)log.text();
    worker.join();
    log.set_listener({});
    log.prepend("after");
    EXPECT_EQ(heard, kLines);
    const std::string& text = log.text();
    EXPECT_TRUE(text.starts_with("after"));
    // The oldest line is at the end: "row0" followed directly by the year 2022.
    EXPECT_TRUE(text.ends_with("row02022年1月2日3时4分5秒\r\n"));
    std::size_t lines = 0;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
    // One CR LF for each worker line and one for "after": 5001. A torn or lost line would change
    // the count or the ends checked above.
    EXPECT_EQ(lines, std::size_t{kLines + 1});
}

}  // namespace
}  // namespace dede
