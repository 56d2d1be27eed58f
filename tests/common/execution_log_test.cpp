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
    EXPECT_EQ(log.text(), "c2022年1月2日3时4分5秒\r\nb2022年1月2日3时4分5秒\r\na2022年1月2日3时4分5秒\r\n");
}

TEST(ExecutionLog, ASinkGetsEachLineAsItComesAndTheLogKeepsNone) {
    ExecutionLog log([] { return DateTime{2022, 1, 2, 3, 4, 5}; });
    std::string sent;
    log.send_lines_to([&](std::string_view line) { sent += line; });
    log.prepend("a");
    log.prepend("b");
    EXPECT_EQ(sent, "a2022年1月2日3时4分5秒\r\nb2022年1月2日3时4分5秒\r\n");
    EXPECT_EQ(log.text(), "");
}

TEST(ExecutionLog, WorkerLinesReachTheListenerAndTheReaderWhole) {
    // A worker thread logs while the window reads: every line arrives once,
    // whole, and the listener sees each as it is added.
    ExecutionLog log([] { return DateTime{2022, 1, 2, 3, 4, 5}; });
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
    EXPECT_TRUE(text.ends_with("row02022年1月2日3时4分5秒\r\n"));
    std::size_t lines = 0;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
    EXPECT_EQ(lines, std::size_t{kLines + 1});
}

}  // namespace
}  // namespace dede
