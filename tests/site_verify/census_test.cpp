// The verification counts every archive of DedeCMS itself: items that no
// kind's own categories hold (an image set in an article category, a
// special, a custom model the profile does not name, a category that is
// gone) are migrated with their kind or named with their reason, and the
// counts add up to what the test counts in DedeCMS.

#include <gtest/gtest.h>

#include <atomic>
#include <map>

#include "common/execution_log.h"
#include "site_run/site_fixture.h"
#include "site_run/site_run.h"
#include "site_verify/verification.h"
#include "support/nuvok_shows.h"

namespace dede::testing {
namespace {

using site_migration::RunOutcome;
using site_migration::RunResult;
using site_profile::TargetKind;
using site_verify::MissingReason;

class CensusTest : public ::testing::TestWithParam<TargetKind> {
protected:
    CensusTest() { site.run(read_text(test_env("DEDE_FIXTURES") + "/dedecms/other_kinds.sql")); }
    RunFolder folder;
    DedeSite site;
};

std::int64_t number(const Rows& rows) { return rows.empty() ? -1 : std::stoll(rows.front().front()); }

TEST_P(CensusTest, EveryArchiveIsMigratedWithItsKindOrNamedAndTheCountsAddUp) {
    const auto target = make_target(GetParam(), folder, "target");
    const auto profile = sample_profile(site, *target);
    const std::atomic<bool> no_stop{false};
    ExecutionLog log;
    const RunResult result = site_migration::run_site_migration({profile}, no_stop, {}, log);
    ASSERT_EQ(result.outcome, RunOutcome::completed) << result.message;

    // The image set in the article category is there, in that category, with its pictures.
    EXPECT_EQ(target->rows("SELECT scode, title, pics FROM zq_content WHERE id = 14"),
              (Rows{{"2", "年会照片", "/uploads/allimg/240120/14-1.jpg"}}));
    EXPECT_EQ(target->value("SELECT kind FROM dede2nuvok_map WHERE dede_id = 14 AND kind <> 'category'"),
              "images");
    // The special is an item of its category: its picture, its description,
    // and its node's items as links in DedeCMS's order (sort time, newest first).
    const Rows special =
        nuvok_shows(target->rows("SELECT scode, title, ico, content FROM zq_content WHERE id = 15"));
    ASSERT_EQ(special.size(), 1u);
    EXPECT_EQ(special[0][0], "3");
    EXPECT_EQ(special[0][2], "/uploads/allimg/240121/15.jpg");
    EXPECT_TRUE(
        special[0][3].starts_with("<p>一年的新闻</p>\n<h3>公司大事</h3>\n<ul>\n"
                                  "<li><a href=\"/plus/view.php?aid=1\">示例公司乔迁新址</a></li>\n"
                                  "<li><a href=\"/plus/view.php?aid=2\">It's our 10th birthday"))
        << special[0][3];
    // Its automatic node picks by its keywords in its category: the birthday, not the recycled article.
    EXPECT_NE(special[0][3].find(
                  "<h3>周年</h3>\n<ul>\n<li><a href=\"/plus/view.php?aid=2\">It's our 10th birthday"),
              std::string::npos)
        << special[0][3];
    EXPECT_EQ(special[0][3].find("aid=16"), std::string::npos);

    const auto v = site_verify::verify_site(profile, &result);
    ASSERT_EQ(v.error, "");
    std::map<std::pair<std::string, std::int64_t>, std::pair<MissingReason, std::string>> missing;
    for (const auto& item : v.missing) missing[{item.kind, item.id}] = {item.reason, item.detail};
    const std::map<std::pair<std::string, std::int64_t>, std::pair<MissingReason, std::string>> expected{
        {{"articles", 4}, {MissingReason::no_addon_row, ""}},
        {{"articles", 5}, {MissingReason::not_published, ""}},
        {{"specials", 19}, {MissingReason::category_without_code, "没有所在分类"}},
        {{"articles", 16}, {MissingReason::not_published, ""}},
        {{"channel:21", 17}, {MissingReason::kind_not_migrated, "配置中没有频道 21 的自定义模型"}},
        {{"articles", 18}, {MissingReason::category_without_code, "织梦中没有这个分类"}},
        {{"tags", 16}, {MissingReason::item_not_migrated, ""}},
        // Migrated, but NuvokCMS will not show the video and the map.
        {{"articles", 2}, {MissingReason::tags_stripped, "<iframe>"}},
        {{"page", 8}, {MissingReason::tags_stripped, "<embed>"}},
    };
    EXPECT_EQ(missing, expected);

    // The counts, against the test's own count in DedeCMS.
    EXPECT_EQ(v.archives(), number(site.rows("SELECT count(*) FROM dede_archives")));
    EXPECT_EQ(
        v.archives_in_target(),
        number(target->rows("SELECT count(*) FROM dede2nuvok_map WHERE kind NOT IN ('category', "
                            "'page', 'link', 'settings', 'extfield', 'field-values', 'mytag', 'myad')")));
    std::int64_t absent = 0;
    for (const auto& item : v.missing)
        absent += item.kind != "tags" && item.reason != MissingReason::tags_stripped;
    EXPECT_EQ(v.archives() - v.archives_in_target(), absent);
    const std::map<std::string, std::string> labels{
        {"1", "文章"},  {"2", "图集"},    {"3", "软件"}, {"6", "商品"}, {"17", "自定义模型 dede_addoncase"},
        {"-1", "专题"}, {"21", "频道 21"}};
    const Rows by_channel = site.rows("SELECT channel, count(*) FROM dede_archives GROUP BY channel");
    ASSERT_EQ(by_channel.size(), labels.size());
    for (const auto& row : by_channel) {
        SCOPED_TRACE(row[0]);
        const auto total = std::find_if(v.totals.begin(), v.totals.end(),
                                        [&](const auto& t) { return t.label == labels.at(row[0]); });
        ASSERT_NE(total, v.totals.end());
        EXPECT_EQ(total->all, std::stoll(row[1]));
    }
    // Nothing a visitor of DedeCMS sees is missing without a reason.
    EXPECT_TRUE(v.complete());
    const std::string summary = site_verify::verification_summary(v);
    for (const char* line :
         {"织梦中共有内容 19 条：已在NUVOKCMS 13 条，不在NUVOKCMS 6 条\n",
          "图集：织梦中共有 3 条，应迁移 3 条，已在NUVOKCMS 3 条\n",
          "专题：织梦中共有 2 条，应迁移 1 条，已在NUVOKCMS 1 条\n",
          "标签：织梦中共有 8 条，已在NUVOKCMS 7 条，所属内容未迁移 1 条\n", "该类型未迁移：1 条\n",
          "NUVOKCMS显示时会去掉正文中的这些标签：2 条\n", "全部应迁移的内容都已迁移。\n"})
        EXPECT_NE(summary.find(line), std::string::npos) << line << summary;

    std::string error;
    const auto page = site_verify::write_verification_report(profile, v, folder.path() / "report", error);
    ASSERT_FALSE(page.empty()) << error;
    const std::string html = read_text(page.string());
    EXPECT_NE(html.find("<td>专题</td><td>2</td><td>1</td><td>1</td>"), std::string::npos);
    EXPECT_NE(html.find("<td>标签</td><td>8</td><td>7</td><td>7</td>"), std::string::npos);
    const std::string csv = read_text((folder.path() / "report" / "dede2nuvok-report.csv").string());
    EXPECT_NE(csv.find("专题,19,0,没有分类的专题,所在分类在NUVOKCMS中没有对应分类,没有所在分类\r\n"),
              std::string::npos)
        << csv;
    EXPECT_NE(csv.find("标签,16,0,,所属内容未迁移,\r\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find("单页,8,0,联系我们,NUVOKCMS显示时会去掉正文中的这些标签,<embed>\r\n"),
              std::string::npos)
        << csv;
}

INSTANTIATE_TEST_SUITE_P(BothTargets, CensusTest, ::testing::Values(TargetKind::sqlite, TargetKind::mysql),
                         [](const auto& info) {
                             return info.param == TargetKind::sqlite ? "sqlite" : "mysql";
                         });

}  // namespace
}  // namespace dede::testing
