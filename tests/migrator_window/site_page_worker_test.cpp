// The page's worker thread: whatever escapes the run ends it as a run that
// stopped, with a message, a log line and usable buttons, never the program.

#include <gtest/gtest.h>

#include <stdexcept>

#include "migrator_window/page_window.h"
#include "site_run/site_fixture.h"

namespace dede::testing {
namespace {

using site_profile::SiteProfile;
using site_profile::TargetKind;

TEST(SitePageWorker, AnExceptionThatEscapesTheRunBecomesItsFailureMessage) {
    RunFolder folder;
    const auto target = make_target(TargetKind::sqlite, folder, "target");
    SiteProfile profile;
    profile.source.login.database = "ceshidede";
    profile.target = target->profile();
    // The int thrown on the second pass has no what() text, so the page has to fall back on the
    // fixed words 未知错误. Each pass opens its own window, so no log line or button state carries
    // over.
    for (const bool standard : {true, false}) {
        SCOPED_TRACE(standard ? "std::exception" : "other");
        PageWindow page(TargetKind::sqlite);
        // The replacement throws before it returns any RunResult, so no DedeSite is needed behind
        // the profile's source login.
        page.window().site_page().replace_run([standard](const auto&, const auto&, const auto&,
                                                         ExecutionLog& log) -> site_migration::RunResult {
            log.prepend("写入前，执行时间：");
            if (standard) throw std::runtime_error("boom");
            throw 42;
        });
        const std::string words = standard ? "boom" : "未知错误";
        const std::string printed = page.run(boxes_script(profile) + "click 开始迁移\n");
        EXPECT_NE(printed.find("message: 整站迁移停止：意外错误（" + words +
                               "），迁移已停止；已写入的数据都已保存，再次点击“开始迁移”会从中断处继续。"),
                  std::string::npos)
            << printed;
        EXPECT_NE(page.log().text().find("整站迁移意外中止：" + words + "，执行时间："), std::string::npos)
            << page.log().text();
        // The line logged before the throw must still reach the page's record box, because it
        // tells how far the run came.
        EXPECT_NE(page.form().text("迁移记录").find("写入前"), std::string::npos);
        page.expect_buttons_usable();
        // Without a RunResult there is no report to open, so this button stays disabled while the
        // others work again.
        EXPECT_FALSE(page.enabled("打开核对报告"));
    }
}

}  // namespace
}  // namespace dede::testing
