// The verification after a run, on the sample site with one planted case of
// every reason an item is not (wholly) in the target; and a source server
// that goes away in the middle of a run.

#include "site_verify/verification.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>

#include "common/execution_log.h"
#include "common/time_text.h"
#include "site_run/site_fixture.h"
#include "site_run/site_run.h"

namespace dede::testing {
namespace {

using site_migration::RunOutcome;
using site_migration::RunResult;
using site_verify::MissingReason;

RunResult run(const site_profile::SiteProfile& profile, const site_migration::ProgressCallback& progress = {},
              std::int64_t batch_size = 1000) {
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
    const auto target = make_target(site_profile::TargetKind::mysql, folder, "target");
    // The database refuses article 3.
    target->run(
        "DELIMITER //\nCREATE TRIGGER refuse_three BEFORE INSERT ON zq_content FOR EACH ROW BEGIN IF NEW.id "
        "= 3 "
        "THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'planted refusal'; END IF; END//\nDELIMITER ;\n");
    const auto profile = sample_profile(site, *target);
    const std::atomic<bool> no_stop{false};
    ExecutionLog log;
    const RunResult result = site_migration::run_site_migration({profile}, no_stop, {}, log);
    ASSERT_EQ(result.outcome, RunOutcome::completed) << result.message;
    // The refused row's line is followed by the database's words (the log is newest first).
    const std::string& lines = log.text();
    const std::size_t refused = lines.find("数据库错误：planted refusal");
    ASSERT_NE(refused, std::string::npos) << lines;
    EXPECT_NE(lines.find("3执行时间：", refused), std::string::npos) << lines.substr(refused, 300);
    // Items, tags and detail URLs are counted apart.
    EXPECT_EQ(site_migration::written_summary(result),
              "写入 28 项（分类 10，文章 2，图集 2，软件 2，商品 2，自定义模型 dede_addoncase 2，单页 "
              "3，友情链接 3，自定义标记 1，广告代码 1）。\n"
              "建立扩展字段 7 条。\n写入扩展字段值 3 条。\n设置标签 6 条。\n设置详情页URL 13 条。\n");
    // Category 4 (the image sets) loses its code, and its items with it.
    target->run("DELETE FROM zq_content_sort WHERE scode = '4'; DELETE FROM zq_content WHERE scode = '4'");

    const auto verification = site_verify::verify_site(profile, &result);
    ASSERT_EQ(verification.error, "");
    std::map<std::int64_t, std::pair<MissingReason, std::string>> missing;
    // The items; the category removed with them is named apart.
    for (const auto& item : verification.missing)
        if (item.kind != "categories") missing[item.id] = {item.reason, item.detail};
    const std::map<std::int64_t, std::pair<MissingReason, std::string>> expected{
        // The sample's emoji go into the utf8 columns as references: nothing of article 2 is cut.
        {3, {MissingReason::write_failed, "planted refusal"}},
        {4, {MissingReason::no_addon_row, ""}},
        {5, {MissingReason::not_published, ""}},
        {6, {MissingReason::category_without_code, ""}},
        {7, {MissingReason::category_without_code, ""}},
        // The cut column says how long its values may be.
        {8, {MissingReason::value_cut, "enclosure（最长100个字符）"}},
    };
    EXPECT_EQ(missing, expected);
    EXPECT_TRUE(std::ranges::any_of(verification.missing, [](const site_verify::MissingItem& item) {
        return item.kind == "categories" && item.id == 4 && item.reason == MissingReason::deleted_in_nuvok;
    }));
    // Listed but absent: the refused article and the two image sets.
    EXPECT_EQ(verification.missing_listed(), 3);
    EXPECT_FALSE(verification.complete());
    const auto summary = site_verify::verification_summary(verification);
    EXPECT_NE(summary.find(
                  "有 3 条应迁移的内容不在NUVOKCMS中，有 1 条内容的值超出NUVOKCMS MYSQL字段长度，被截断。"),
              std::string::npos)
        << summary;

    std::string error;
    const auto page =
        site_verify::write_verification_report(profile, verification, folder.path() / "report", error);
    ASSERT_FALSE(page.empty()) << error;
    const std::string html = read_text(page.string());
    EXPECT_TRUE(html.starts_with("<!DOCTYPE html>"));
    // The header says what ran when and where; categories and the other parts are counted beside the kinds.
    for (const std::string& told :
         {std::string("<tr><th>程序版本</th><td>dede2nuvok "), "<tr><th>开始时间</th><td>" + result.started,
          "<tr><th>结束时间</th><td>" + result.ended, std::string("<tr><th>用时</th><td>"),
          "<tr><th>织梦数据库</th><td>" + profile.source.login.host + ":" +
              std::to_string(profile.source.login.port) + "/" + profile.source.login.database,
          std::string("<tr><th>NUVOKCMS</th><td>MySQL "), std::string("<td>分类</td><td>10</td><td>10</td>"),
          std::string("<td>单页</td>"), std::string("<td>友情链接</td>"), std::string("<td>标签</td>")})
        EXPECT_NE(html.find(told), std::string::npos) << told;
    EXPECT_EQ(html.find("<link"), std::string::npos);  // nothing from outside
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_NE(html.find("<td>&lt;b&gt;A &amp; B&lt;/b&gt;</td>"), std::string::npos);
    EXPECT_EQ(html.find("<b>A"), std::string::npos);
    for (const auto reason :
         {MissingReason::not_published, MissingReason::no_addon_row, MissingReason::category_without_code,
          MissingReason::write_failed, MissingReason::value_cut})
        EXPECT_NE(html.find(site_verify::reason_text(reason)), std::string::npos)
            << site_verify::reason_text(reason);
    const std::string csv = read_text((folder.path() / "report" / "dede2nuvok-report.csv").string());
    EXPECT_TRUE(csv.starts_with("kind,id,category,title,reason,detail\r\n"));
    EXPECT_NE(csv.find("文章,3,3,行业报告：路径 C:\\data\\2024,写入失败,planted refusal\r\n"),
              std::string::npos)
        << csv;
    EXPECT_NE(csv.find("软件,8,5,示例工具 2.3,字段值被MYSQL截断或改动,enclosure（最长100个字符）\r\n"),
              std::string::npos)
        << csv;
    EXPECT_NE(csv.find("\r\n文章,5,3,<b>A & B</b>,"), std::string::npos) << csv;
    // Passwords never reach the report.
    EXPECT_EQ(html.find(test_env("DEDE_TEST_MYSQL_PASSWORD")), std::string::npos);
}

// A big site's report: the items left out grouped by reason and category,
// the first 1,000 listed, all of them in the CSV; each run's report kept
// under its start time, the newest also under the fixed name.
TEST(VerificationReportTest, ManyMissingItemsAreGroupedListedUpToAThousandAndKeptPerRun) {
    RunFolder folder;
    site_profile::SiteProfile profile;
    site_verify::Verification v;
    v.started = "2024-01-05 09:30:07";
    v.categories.push_back({3, "公司新闻", "articles", "", 0, 0});
    for (int id = 1; id <= 1500; ++id)
        v.missing.push_back({"articles", id, id <= 1200 ? 3 : 4, "标题" + std::to_string(id),
                             id <= 1200 ? MissingReason::write_failed : MissingReason::not_published, ""});
    std::string error;
    const auto report = folder.path() / "report";
    ASSERT_FALSE(site_verify::write_verification_report(profile, v, report, error).empty()) << error;
    v.started = "2024-01-06 10:00:00";
    v.missing.resize(2);
    ASSERT_FALSE(site_verify::write_verification_report(profile, v, report, error).empty()) << error;

    const std::string first = read_text((report / "dede2nuvok-report-20240105-093007.html").string());
    const auto count = [](const std::string& text, const std::string& part) {
        std::size_t n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count(first, "<td>标题"), 1000u);
    EXPECT_NE(first.find("<td>写入失败</td><td>3</td><td>公司新闻</td><td>文章</td><td>1200</td>"),
              std::string::npos);
    EXPECT_NE(first.find("<td>4</td><td></td><td>文章</td><td>300</td>"), std::string::npos);
    EXPECT_NE(first.find("共 1500 条，这里列出前 1000 条；完整列表见同一文件夹中的 "
                         "dede2nuvok-report-20240105-093007.csv。"),
              std::string::npos);
    EXPECT_EQ(count(read_text((report / "dede2nuvok-report-20240105-093007.csv").string()), "\r\n"), 1501u);
    // The newest run under the fixed names.
    EXPECT_EQ(read_text((report / "dede2nuvok-report.html").string()),
              read_text((report / "dede2nuvok-report-20240106-100000.html").string()));
    EXPECT_EQ(count(read_text((report / "dede2nuvok-report.csv").string()), "\r\n"), 3u);
}

// Items a stopped run had not reached are not failures: every rendering says
// so, and the headline tells how to go on, which after a fresh start is the
// command without it.
TEST(VerificationTest, AStoppedRunsItemsNotReachedAreUnprocessedAndTheHeadlineTellsHowToGoOn) {
    RunFolder folder;
    DedeSite site;
    const auto target = make_target(site_profile::TargetKind::sqlite, folder, "target");
    const auto profile = sample_profile(site, *target);
    struct Case {
        const char* name;
        std::string resume_command;
        std::string advice;
    };
    const Case cases[] = {
        {"a run", "", "再次运行同一命令会从中断处继续"},
        {"a fresh run", "dede2nuvok migrate site.toml",
         "运行 dede2nuvok migrate site.toml 会从中断处继续（不要再加 --fresh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> stop{false};
        ExecutionLog log;
        site_migration::RunSettings settings{profile, true};
        settings.resume_command = c.resume_command;
        const RunResult stopped = site_migration::run_site_migration(
            settings, stop,
            [&stop](const site_migration::Progress& progress) {
                if (progress.step.name == "articles" && progress.step.done == 1) stop = true;
            },
            log);
        ASSERT_EQ(stopped.outcome, RunOutcome::stopped);
        EXPECT_NE(stopped.message.find(c.advice), std::string::npos) << stopped.message;
        if (!c.resume_command.empty()) {
            EXPECT_EQ(stopped.message.find("同一命令"), std::string::npos);
        }

        const auto verification = site_verify::verify_site(profile, &stopped);
        ASSERT_EQ(verification.error, "");
        EXPECT_EQ(verification.count(MissingReason::write_failed), 0);
        // The articles but the first, and every image set, software, product and custom item.
        EXPECT_EQ(verification.count(MissingReason::not_reached), 10);
        const std::string verdict = "迁移运行中途停止：10 条内容未处理。" + stopped.message;
        EXPECT_EQ(site_verify::verification_verdict(verification), verdict);
        const std::string summary = site_verify::verification_summary(verification);
        EXPECT_TRUE(summary.ends_with("未处理（运行中途停止）：10 条\n" + verdict + "\n")) << summary;

        std::string error;
        const auto page =
            site_verify::write_verification_report(profile, verification, folder.path() / "report", error);
        ASSERT_FALSE(page.empty()) << error;
        const std::string html = read_text(page.string());
        EXPECT_NE(html.find("<p class=\"stopped\">" + verdict + "</p>"), std::string::npos) << html;
        EXPECT_EQ(html.find("写入失败"), std::string::npos);
        const std::string csv = read_text((folder.path() / "report" / "dede2nuvok-report.csv").string());
        EXPECT_NE(csv.find(",未处理（运行中途停止）,\r\n"), std::string::npos) << csv;
        EXPECT_EQ(csv.find("写入失败"), std::string::npos) << csv;
    }
}

TEST(SourceLostTest, ARunWhoseSourceGoesAwayStopsWithWhatItWroteAndTheNextRunCompletes) {
    const std::string run_start = standard_time_text(current_local_time());
    RunFolder folder;
    PrivateServer server;
    const auto whole_target = make_target(site_profile::TargetKind::sqlite, folder, "whole");
    const auto target = make_target(site_profile::TargetKind::sqlite, folder, "target");
    {
        DedeSite site("sample_site.sql", server.port());
        ASSERT_EQ(run(sample_profile(site, *whole_target)).outcome, RunOutcome::completed);
        auto profile = sample_profile(site, *target);
        // Loaded again below, the site has a database of another name.
        profile.source.site = "示例网站";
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
        // Consistent: the categories and the first articles, each with its
        // map entry, nothing half-written. The batch after the stopped one
        // may have been read before the server went away: its rows are then
        // written too, and counted.
        EXPECT_EQ(target->value("SELECT count(*) FROM zq_content_sort"), "10");
        ASSERT_FALSE(cut.steps.empty());
        const site_migration::StepProgress& articles = cut.steps.back();
        EXPECT_EQ(articles.name, "articles");
        EXPECT_GE(articles.written, 2);
        const std::string written = std::to_string(articles.written);
        EXPECT_EQ(target->rows("SELECT id FROM zq_content ORDER BY id"),
                  whole_target->rows("SELECT nuvok_id FROM dede2nuvok_map WHERE kind = 'articles' "
                                     "ORDER BY nuvok_id LIMIT " +
                                     written));
        EXPECT_EQ(target->value("SELECT count(*) FROM dede2nuvok_map WHERE kind = 'articles'"), written);
        // The server's data went with it: load the site again and resume.
        ASSERT_TRUE(server.start());
    }
    DedeSite site("sample_site.sql", server.port());
    auto profile = sample_profile(site, *target);
    profile.source.site = "示例网站";
    const RunResult rest = run(profile);
    EXPECT_EQ(rest.outcome, RunOutcome::completed) << rest.message;
    EXPECT_TRUE(site_verify::verify_site(profile, &rest).complete());
    expect_same_tables(*whole_target, *target, run_start);
}

}  // namespace
}  // namespace dede::testing
