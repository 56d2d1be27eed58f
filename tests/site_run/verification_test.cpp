// The verification after a run, on the sample site with one planted case of
// every reason an item is not (wholly) in the target; and a source server
// that goes away in the middle of a run.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <map>

#include "common/execution_log.h"
#include "common/time_text.h"
#include "site_run/site_fixture.h"
#include "site_run/site_run.h"

namespace dede::testing {
namespace {

using site_migration::MissingReason;
using site_migration::RunOutcome;
using site_migration::RunResult;

RunResult run(const site_migration::SiteProfile& profile,
              const site_migration::ProgressCallback& progress = {}, std::int64_t batch_size = 1000) {
    const std::atomic<bool> no_stop{false};
    ExecutionLog log;
    return site_migration::run_site_migration({profile, false, false, batch_size}, no_stop, progress, log);
}

TEST(VerificationTest, NamesEachMissingItemWithItsReasonInTheDataTheHtmlPageAndTheCsv) {
    RunFolder folder;
    DedeSite site;
    // Software 8 gets download links wider than the MySQL column.
    site.run(
        "UPDATE dede_addonsoft SET softlinks = CONCAT('{dede:link text=''a''} http://dl.example.com/', "
        "REPEAT('x', 120), '.zip {/dede:link}') WHERE aid = 8");
    // The unpublished article's title is markup, which the page must show as text.
    site.run("UPDATE dede_archives SET title = '<b>A & B</b>' WHERE id = 5");
    const auto target = make_target(site_migration::TargetKind::mysql, folder, "target");
    // The database refuses article 3.
    target->run(
        "DELIMITER //\nCREATE TRIGGER refuse_three BEFORE INSERT ON zq_content FOR EACH ROW BEGIN IF NEW.id "
        "= 3 "
        "THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'planted refusal'; END IF; END//\nDELIMITER ;\n");
    const auto profile = sample_profile(site, *target);
    const RunResult result = run(profile);
    ASSERT_EQ(result.outcome, RunOutcome::completed) << result.message;
    // Category 4 (the image sets) loses its code, and its items with it.
    target->run("DELETE FROM zq_content_sort WHERE scode = '4'; DELETE FROM zq_content WHERE scode = '4'");

    const auto verification = site_migration::verify_site(profile, &result);
    ASSERT_EQ(verification.error, "");
    std::map<std::int64_t, std::pair<MissingReason, std::string>> missing;
    for (const auto& item : verification.missing) missing[item.id] = {item.reason, item.detail};
    const std::map<std::int64_t, std::pair<MissingReason, std::string>> expected{
        // The sample's emoji do not fit the utf8 columns.
        {2, {MissingReason::value_cut, "title, content"}},
        {3, {MissingReason::write_failed, "planted refusal"}},
        {4, {MissingReason::no_addon_row, ""}},
        {5, {MissingReason::not_published, ""}},
        {6, {MissingReason::category_without_code, ""}},
        {7, {MissingReason::category_without_code, ""}},
        {8, {MissingReason::value_cut, "enclosure"}},
    };
    EXPECT_EQ(missing, expected);
    // Listed but absent: the refused article and the two image sets.
    EXPECT_EQ(verification.missing_listed(), 3);
    EXPECT_FALSE(verification.complete());
    const auto summary = site_migration::verification_summary(verification);
    EXPECT_NE(summary.find("有 3 条应迁移的内容不在NUVOKCMS中"), std::string::npos) << summary;

    std::string error;
    const auto page =
        site_migration::write_verification_report(profile, verification, folder.path() / "report", error);
    ASSERT_FALSE(page.empty()) << error;
    const std::string html = read_text(page.string());
    EXPECT_TRUE(html.starts_with("<!DOCTYPE html>"));
    EXPECT_EQ(html.find("<link"), std::string::npos);  // nothing from outside
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_NE(html.find("<td>&lt;b&gt;A &amp; B&lt;/b&gt;</td>"), std::string::npos);
    EXPECT_EQ(html.find("<b>A"), std::string::npos);
    for (const auto reason :
         {MissingReason::not_published, MissingReason::no_addon_row, MissingReason::category_without_code,
          MissingReason::write_failed, MissingReason::value_cut})
        EXPECT_NE(html.find(site_migration::reason_text(reason)), std::string::npos)
            << site_migration::reason_text(reason);
    const std::string csv = read_text((folder.path() / "report" / "dede2nuvok-report.csv").string());
    EXPECT_TRUE(csv.starts_with("kind,id,category,title,reason,detail\r\n"));
    EXPECT_NE(csv.find("articles,3,3,行业报告：路径 C:\\data\\2024,写入失败,planted refusal\r\n"),
              std::string::npos)
        << csv;
    EXPECT_NE(csv.find("software,8,5,示例工具 2.3,字段值被MYSQL截断或改动,enclosure\r\n"), std::string::npos)
        << csv;
    // Two cut columns are one field, between quotes.
    const std::size_t article_two = csv.find("\r\narticles,2,2,");
    ASSERT_NE(article_two, std::string::npos) << csv;
    const std::string line = csv.substr(article_two + 2, csv.find("\r\n", article_two + 2) - article_two - 2);
    EXPECT_TRUE(line.ends_with(",字段值被MYSQL截断或改动,\"title, content\"")) << line;
    EXPECT_NE(csv.find("\r\narticles,5,3,<b>A & B</b>,"), std::string::npos) << csv;
    // Passwords never reach the report.
    EXPECT_EQ(html.find(test_env("DEDE_TEST_MYSQL_PASSWORD")), std::string::npos);
}

TEST(SourceLostTest, ARunWhoseSourceGoesAwayStopsWithWhatItWroteAndTheNextRunCompletes) {
    const std::string run_start = standard_time_text(current_local_time());
    RunFolder folder;
    PrivateServer server;
    const auto whole_target = make_target(site_migration::TargetKind::sqlite, folder, "whole");
    const auto target = make_target(site_migration::TargetKind::sqlite, folder, "target");
    {
        DedeSite site("sample_site.sql", server.port());
        ASSERT_EQ(run(sample_profile(site, *whole_target)).outcome, RunOutcome::completed);
        const auto profile = sample_profile(site, *target);
        bool stopped_server = false;
        const RunResult cut = run(
            profile,
            [&](const site_migration::Progress& progress) {
                if (!stopped_server && progress.step.name == "articles" && progress.step.done == 2) {
                    server.stop();
                    stopped_server = true;
                }
            },
            2);
        EXPECT_TRUE(stopped_server);
        EXPECT_EQ(cut.outcome, RunOutcome::stopped);
        EXPECT_EQ(cut.reason, site_migration::RunReason::source_lost);
        EXPECT_FALSE(cut.error.empty());
        EXPECT_TRUE(cut.message.starts_with("织梦数据库连接中断")) << cut.message;
        EXPECT_NE(cut.message.find("再次运行同一命令会从中断处继续"), std::string::npos) << cut.message;
        // Consistent: the categories and the two articles, nothing half-written.
        EXPECT_EQ(target->value("SELECT count(*) FROM zq_content_sort"), "10");
        EXPECT_EQ(target->rows("SELECT id FROM zq_content ORDER BY id"), (Rows{{"1"}, {"2"}}));
        // The server's data went with it: load the site again and resume.
        ASSERT_TRUE(server.start());
    }
    DedeSite site("sample_site.sql", server.port());
    auto profile = sample_profile(site, *target);
    const RunResult rest = run(profile);
    EXPECT_EQ(rest.outcome, RunOutcome::completed) << rest.message;
    EXPECT_TRUE(site_migration::verify_site(profile, &rest).complete());
    expect_same_tables(*whole_target, *target, run_start);
}

}  // namespace
}  // namespace dede::testing
