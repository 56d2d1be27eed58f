// The button "检查新网站" of the page "整站迁移": the site at the address box
// checked on the page's worker thread, its verdict as a message, the report
// beside the target, and the buttons usable again.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "migrator_window/page_window.h"
#include "site_run/site_fixture.h"
#include "site_run/site_run.h"
#include "support/web_server.h"

namespace dede::testing {
namespace {

TEST(SitePageCheck, TheButtonChecksTheSiteAtItsAddressOnTheWorker) {
    RunFolder folder;
    DedeSite site;
    const auto target = make_target(site_profile::TargetKind::sqlite, folder, "nuvokcms.db");
    const site_profile::SiteProfile profile = sample_profile(site, *target);
    ExecutionLog log;
    const std::atomic<bool> no_stop{false};
    ASSERT_EQ(site_migration::run_site_migration({profile}, no_stop, {}, log).outcome,
              site_migration::RunOutcome::completed);
    // A server with the home page only: every other page is missing.
    WebServer server(WebServer::NginxLines{});

    PageWindow page(site_profile::TargetKind::sqlite);
    std::string printed = page.run(boxes_script(profile) + "page 选择夹1 10\nclick 检查新网站\n");
    EXPECT_NE(printed.find("message: 请在“检查网址”框中填写新网站的地址"), std::string::npos) << printed;

    printed = page.run("set 检查网址 " + server.base() + "\nclick 检查新网站\n");
    EXPECT_NE(printed.find("message: 检查了 "), std::string::npos) << printed;
    EXPECT_NE(printed.find("个有问题。"), std::string::npos) << printed;
    const std::string summary = page.form().text("核对结果");
    EXPECT_NE(summary.find("内容页："), std::string::npos) << summary;
    EXPECT_NE(summary.find("状态码不是200："), std::string::npos) << summary;
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "dede2nuvok-check.html")) << summary;
    page.expect_buttons_usable();
    EXPECT_TRUE(page.enabled("检查新网站"));
    EXPECT_TRUE(page.enabled("打开核对报告"));
}

}  // namespace
}  // namespace dede::testing
