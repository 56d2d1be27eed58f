#include "common/execution_log.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace dede
