// What the run does with the DedeCMS tables it cannot read, and with
// NuvokCMS tables that are missing, on both target kinds.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "site_run/site_fixture.h"
#include "site_run/site_run.h"
#include "site_run/site_run_call.h"
#include "site_verify/verification.h"

namespace dede::testing {
namespace {

using site_migration::RunOutcome;
using site_migration::RunResult;
using site_profile::SiteProfile;
using site_profile::TargetKind;

class SiteRunTablesTest : public ::testing::TestWithParam<TargetKind> {
protected:
    RunFolder folder;
    DedeSite site;
};

// A table that a cut-short reset or a wrong database lacks is named, with
// what creates it, before anything is written; the rows a fresh start removes
// count it as empty, and a fresh start makes it.
// A DedeCMS table the server will not read leaves out only what it holds:
// the other tables are written as a whole run writes them, each step left
// out is named with the server's words, and nothing speaks of a broken
// connection.
TEST_P(SiteRunTablesTest, AnUnreadableDedeTableLeavesOutItsStepsAndNamesThem) {
    const auto whole = make_target(GetParam(), folder, "whole");
    ASSERT_EQ(run(sample_profile(site, *whole)).outcome, RunOutcome::completed);
    site.run("DROP TABLE dede_archives");
    const auto target = make_target(GetParam(), folder, "target");
    const SiteProfile profile = sample_profile(site, *target);
    const RunResult result = run(profile);
    EXPECT_EQ(result.outcome, RunOutcome::completed) << result.message;
    for (const char* table : {"zq_content_sort", "zq_link"})
        EXPECT_EQ(target->value(std::string("SELECT count(*) FROM ") + table),
                  whole->value(std::string("SELECT count(*) FROM ") + table))
            << table;
    // No item; the single pages, which need no archive, are all there.
    EXPECT_EQ(target->value("SELECT count(*) FROM zq_content"),
              whole->value("SELECT count(*) FROM zq_content WHERE id >= 16777216"));
    EXPECT_NE(target->value("SELECT count(*) FROM zq_content"), "0");
    std::set<std::string> labels;
    std::string named;
    for (const auto& unread : result.unread) {
        labels.insert(unread.label);
        named += unread.label + " ";
        EXPECT_NE(unread.error.find("dede_archives"), std::string::npos) << unread.error;
    }
    for (const char* label : {"文章", "图集", "软件", "商品", "tags"})
        EXPECT_TRUE(labels.contains(label)) << label << ": " << named;
    EXPECT_FALSE(labels.contains("分类"));
    EXPECT_FALSE(labels.contains("单页"));

    const site_verify::Verification verification = site_verify::verify_site(profile, &result);
    EXPECT_FALSE(verification.complete());
    const std::string summary = site_verify::verification_summary(verification);
    EXPECT_NE(summary.find("未能读取（文章）：Table"), std::string::npos) << summary;
    EXPECT_EQ(summary.find("连接中断"), std::string::npos) << summary;
    // The reports name each part left out with the server's words too.
    std::string error;
    const auto page =
        site_verify::write_verification_report(profile, verification, folder.path() / "report", error);
    ASSERT_FALSE(page.empty()) << error;
    const std::string html = read_text(page.string());
    EXPECT_NE(html.find("<h2>未能读取的织梦表</h2>"), std::string::npos);
    EXPECT_NE(html.find("<td>文章</td><td>Table"), std::string::npos);
    const std::string csv = read_text((folder.path() / "report" / "dede2nuvok-report.csv").string());
    EXPECT_NE(csv.find("\r\n文章,,,,未能读取,Table"), std::string::npos) << csv;
}

TEST_P(SiteRunTablesTest, AMissingTableIsNamedAndAFreshStartMakesIt) {
    const auto target = make_target(GetParam(), folder, "target");
    const SiteProfile profile = sample_profile(site, *target);
    ASSERT_EQ(run(profile).outcome, RunOutcome::completed);
    std::string error;
    const auto filled = site_migration::rows_a_fresh_start_removes(profile.target, error);
    ASSERT_TRUE(filled) << error;
    EXPECT_EQ(std::to_string(filled->categories), target->value("SELECT count(*) FROM zq_content_sort"));
    EXPECT_EQ(filled->items, 14);

    target->run("DROP TABLE zq_content");
    const RunResult refused = run(profile);
    EXPECT_EQ(refused.outcome, RunOutcome::refused);
    EXPECT_EQ(refused.reason, site_migration::RunReason::target_table_missing);
    EXPECT_EQ(refused.message,
              "目标库中没有表 zq_content，迁移未开始。加 --fresh 运行会创建它（同时清空分类表和内容表）。");
    const auto without = site_migration::rows_a_fresh_start_removes(profile.target, error);
    ASSERT_TRUE(without) << error;
    EXPECT_EQ(without->categories, filled->categories);
    EXPECT_EQ(without->items, 0);

    EXPECT_EQ(run(profile, true).outcome, RunOutcome::completed);
    EXPECT_TRUE(site_verify::verify_site(profile).complete());
}

// A table prefix that is not the site's gets a hint at the prefix beside the server's words.
TEST_P(SiteRunTablesTest, AWrongTablePrefixIsNamedWithTheServersWords) {
    const auto target = make_target(GetParam(), folder, "target");
    SiteProfile profile = sample_profile(site, *target);
    profile.source.prefix = "dd_";
    const RunResult result = run(profile);
    EXPECT_NE(result.outcome, RunOutcome::completed);
    EXPECT_NE(result.message.find("dd_arctype' doesn't exist（织梦数据库中没有这个表。表前缀现在是“dd_”"),
              std::string::npos)
        << result.message;
    EXPECT_EQ(target->value("SELECT count(*) FROM zq_content_sort"), "0");
}

INSTANTIATE_TEST_SUITE_P(Targets, SiteRunTablesTest, ::testing::Values(TargetKind::sqlite, TargetKind::mysql),
                         [](const auto& info) {
                             return info.param == TargetKind::sqlite ? "sqlite" : "mysql";
                         });

}  // namespace
}  // namespace dede::testing
