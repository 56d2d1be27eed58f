// The page "整站迁移" of both migrator windows against the test MariaDB:
// a run through the page leaves the tables `dede2nuvok migrate` leaves, a stop
// midway and a second start complete the site, a failed login leaves the
// buttons usable, and the run's words name the page's own controls.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTabWidget>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "migrator_window/page_window.h"
#include "site_profile/profile_places.h"
#include "site_run/site_fixture.h"
#include "site_run/site_run.h"
#include "target_rows/migration_map.h"
#include "window_common/script_text.h"

namespace dede::testing {
namespace {

using site_profile::SiteProfile;
using site_profile::TargetKind;

class SitePageTest : public ::testing::TestWithParam<TargetKind> {
protected:
    RunFolder folder;
};

TEST_P(SitePageTest, RunThroughThePageLeavesTheTablesOfTheCommandLine) {
    const std::string run_start = now_text();
    DedeSite site;
    const auto by_command = make_target(GetParam(), folder, "command");
    const auto through_page = make_target(GetParam(), folder, "page");

    // dede2nuvok migrate with the same settings, passwords in the profile.
    const std::string profile_file = (folder.path() / "site.toml").string();
    std::ofstream(profile_file, std::ios::binary)
        << site_profile::render_site_profile(sample_profile(site, *by_command), true);
    const std::string command = std::string(DEDE2NUVOK) + " migrate " + profile_file + " --fresh --report " +
                                folder.path().string() + " >" + folder.path().string() + "/out.txt 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << read_text(folder.path().string() + "/out.txt");

    PageWindow page(GetParam());
    const SiteProfile profile = sample_profile(site, *through_page);
    const std::string printed = page.run(
        boxes_script(profile) + "check 重新开始（清空分类和文章） on\npage 选择夹1 10\nclick 开始迁移\n");
    EXPECT_NE(printed.find("message: 整站迁移完成：写入"), std::string::npos) << printed;
    EXPECT_NE(printed.find("核对：全部应迁移的内容都已迁移。"), std::string::npos) << printed;
    expect_same_tables(*by_command, *through_page, run_start);

    // The page shows the end, the log and the report; the buttons work again.
    page.expect_buttons_usable();
    EXPECT_EQ(page.form().text("进度条"), "100%");
    EXPECT_NE(page.form().text("核对结果").find("全部应迁移的内容都已迁移。"), std::string::npos);
    EXPECT_NE(page.form().text("迁移记录").find("执行时间："), std::string::npos);
    // The run's log: what ran where, counter lines instead of a line per row, how it ended.
    const std::string log = page.log().text();
    for (const std::string told : {"整站迁移开始：dede2nuvok ", "，织梦数据库：", "，NUVOKCMS：",
                                   "文章：新增3条，更新0条，失败0条。执行时间：",
                                   "整站迁移结束：全部应迁移的内容都已迁移，执行时间："})
        EXPECT_NE(log.find(told), std::string::npos) << told << "\n" << log;
    EXPECT_EQ(log.find("成功。原"), std::string::npos) << log;
    EXPECT_TRUE(page.enabled("打开核对报告"));
    const std::string opened = page.run("click 打开核对报告\n");
    ASSERT_EQ(opened.rfind("open: ", 0), 0u) << opened;
    const std::filesystem::path report = opened.substr(6, opened.size() - 7);
    EXPECT_TRUE(std::filesystem::exists(report));
    // Not in whatever folder the window was started from.
    EXPECT_TRUE(report.is_absolute()) << report;
    EXPECT_NE(report.parent_path(), std::filesystem::current_path());

    // Once a profile is saved (or loaded), the report goes beside it.
    const std::filesystem::path profiles = folder.path() / "profiles";
    std::filesystem::create_directories(profiles);
    page.run("answer " + (profiles / "site.toml").string() + "\nclick 保存配置\nclick 开始迁移\n");
    EXPECT_TRUE(std::filesystem::exists(profiles / "dede2nuvok-report.html"));
}

TEST_P(SitePageTest, FailingSourceLoginGivesAMessageAndUsableButtons) {
    const auto target = make_target(GetParam(), folder, "target");
    PageWindow page(GetParam());
    SiteProfile profile;
    profile.source.login.port = 1;  // nothing listens on port 1 of the loopback address
    profile.source.login.database = "ceshidede";
    profile.target = target->profile();
    const std::string printed = page.run(boxes_script(profile) + "click 开始迁移\nprint 进度\n");
    EXPECT_NE(printed.find("message: 整站迁移未开始："), std::string::npos) << printed;
    EXPECT_NE(printed.find(
                  "无法连接织梦数据库 127.0.0.1:1，原因：无法连接到服务器（地址或端口错误，或服务器没有运行）"
                  "（MySQL错误 2002："),
              std::string::npos)
        << printed;
    page.expect_buttons_usable();
    EXPECT_EQ(target->value("SELECT count(*) FROM zq_content"), "0");
}

TEST_P(SitePageTest, UndoAsksWithTheCountsAndRemovesOnlyTheMigratedRows) {
    DedeSite site;
    const auto target = make_target(GetParam(), folder, "undo");
    PageWindow page(GetParam());
    const SiteProfile profile = sample_profile(site, *target);
    ASSERT_NE(page.run(boxes_script(profile) + "click 开始迁移\n").find("message: 整站迁移完成"),
              std::string::npos);
    target->run(
        "INSERT INTO zq_link (acode, gid, name, link, logo, sorting, create_user, update_user, "
        "create_time, update_time) VALUES ('cn', 1, '本站自己的链接', 'https://example.com/', '', 255, "
        "'admin', 'admin', '2020-01-01 00:00:00', '2020-01-01 00:00:00')");

    // "No" keeps everything; the question names the counts per kind.
    const std::string asked = page.run("answer\nclick 撤销迁移\n");
    EXPECT_EQ(asked.find("question: 将从NUVOKCMS中删除迁移写入的"), 0U) << asked;
    EXPECT_NE(asked.find("友情链接 3 条、"), std::string::npos) << asked;
    EXPECT_NE(asked.find("文章 3 条"), std::string::npos) << asked;
    EXPECT_EQ(asked.find("message:"), std::string::npos) << asked;
    EXPECT_NE(target->value("SELECT count(*) FROM dede2nuvok_map"), "0");

    const std::string undone = page.run("answer yes\nclick 撤销迁移\n");
    EXPECT_NE(undone.find("message: 撤销迁移，已删除："), std::string::npos) << undone;
    EXPECT_NE(undone.find("迁移记录已清空。"), std::string::npos) << undone;
    EXPECT_EQ(target->value("SELECT count(*) FROM dede2nuvok_map"), "0");
    EXPECT_EQ(target->value("SELECT count(*) FROM zq_content"), "0");
    EXPECT_EQ(target->rows("SELECT name FROM zq_link"), (Rows{{"本站自己的链接"}}));
    page.expect_buttons_usable();
    EXPECT_TRUE(page.enabled("撤销迁移"));
}

// Changed in DedeCMS after the first run: the page says how many, and its
// tick rewrites them.
TEST(SitePageUpdateTest, TheTickRewritesWhatChangedInDedeCms) {
    RunFolder folder;
    DedeSite site;
    const auto target = make_target(TargetKind::sqlite, folder, "target");
    PageWindow page(TargetKind::sqlite);
    const std::string start =
        boxes_script(sample_profile(site, *target)) + "page 选择夹1 10\nclick 开始迁移\n";
    ASSERT_NE(page.run(start).find("message: 整站迁移完成："), std::string::npos);
    site.run("UPDATE dede_archives SET title = '改过的标题' WHERE id = 1");

    const std::string left = page.run(start);
    EXPECT_NE(left.find("织梦中已修改的1条未更新（勾选“更新织梦中已修改的数据”可更新）"), std::string::npos)
        << left;
    EXPECT_NE(target->value("SELECT title FROM zq_content WHERE id = 1"), "改过的标题");

    const std::string updated = page.run("check 更新织梦中已修改的数据 on\n" + start);
    EXPECT_NE(updated.find("已更新1条"), std::string::npos) << updated;
    EXPECT_EQ(target->value("SELECT title FROM zq_content WHERE id = 1"), "改过的标题");
}

INSTANTIATE_TEST_SUITE_P(Targets, SitePageTest, ::testing::Values(TargetKind::sqlite, TargetKind::mysql),
                         [](const auto& info) {
                             return info.param == TargetKind::sqlite ? "sqlite" : "mysql";
                         });

// Enough articles that a run is still writing them when the stop comes.
constexpr int kExtraArticles = 5000;
void add_articles(const DedeSite& site) {
    const std::string count = std::to_string(kExtraArticles);
    site.run("CREATE TEMPORARY TABLE more_archives AS SELECT s.seq AS n, a.* FROM seq_1_to_" + count +
             " s JOIN dede_archives a ON a.id = 1;\n"
             "UPDATE more_archives SET id = 100000 + n;\n"
             "ALTER TABLE more_archives DROP COLUMN n;\n"
             "INSERT INTO dede_archives SELECT * FROM more_archives;\n"
             "CREATE TEMPORARY TABLE more_bodies AS SELECT s.seq AS n, b.* FROM seq_1_to_" +
             count +
             " s JOIN dede_addonarticle b ON b.aid = 1;\n"
             "UPDATE more_bodies SET aid = 100000 + n;\n"
             "ALTER TABLE more_bodies DROP COLUMN n;\n"
             "INSERT INTO dede_addonarticle SELECT * FROM more_bodies;\n");
}

// The sample site with thousands more articles, a target and a window on both.
class SitePageStop : public ::testing::Test {
protected:
    explicit SitePageStop(TargetKind kind = TargetKind::sqlite)
        : target(make_target(kind, folder, "target")), page(kind) {
        add_articles(site);
    }
    // Script lines that point the window at the site and the target.
    std::string boxes() const { return boxes_script(sample_profile(site, *target)); }

    DedeSite site;
    RunFolder folder;
    std::unique_ptr<NuvokTarget> target;
    PageWindow page;
};

class SitePageStopMysql : public SitePageStop {
protected:
    SitePageStopMysql() : SitePageStop(TargetKind::mysql) {}
};

// Started as a fresh start: the stop takes the tick off, so that the second
// start goes on instead of emptying again.
TEST_F(SitePageStop, StopMidwayThenASecondStartCompletesTheSite) {
    page.run(boxes() + "check 重新开始（清空分类和文章） on\n");

    // Stop once the articles are being written.
    page.click("开始迁移");
    EXPECT_FALSE(page.enabled("开始迁移"));
    EXPECT_FALSE(page.enabled("按钮8"));
    EXPECT_TRUE(page.enabled("停止"));
    ASSERT_TRUE(wait_until([&] {
        return page.form().text("进度").find("文章") != std::string::npos &&
               page.form().text("进度").find("：0/") == std::string::npos;
    })) << page.form().text("进度");
    page.click("停止");
    ASSERT_TRUE(wait_until([&] { return !page.form().background_work(); }));
    const std::string stopped = page.printed();
    EXPECT_NE(stopped.find("message: 整站迁移已停止：写入"), std::string::npos) << stopped;
    EXPECT_NE(stopped.find("已写入的数据都已保存，“重新开始（清空分类和文章）”已取消勾选，再次点击“开始迁移”"
                           "会从中断处继续。"),
              std::string::npos)
        << stopped;
    EXPECT_FALSE(page.form().is_checked("重新开始（清空分类和文章）"));
    page.expect_buttons_usable();
    const int written = std::stoi(target->value("SELECT count(*) FROM zq_content"));
    EXPECT_GT(written, 0);
    EXPECT_LT(written, kExtraArticles);
    EXPECT_EQ(page.form().text("核对结果").find("全部应迁移的内容都已迁移。"), std::string::npos);

    // The second start resumes: the site is complete, nothing twice.
    const std::string resumed = page.run("click 开始迁移\n");
    EXPECT_NE(resumed.find("核对：全部应迁移的内容都已迁移。"), std::string::npos) << resumed;
    EXPECT_EQ(target->value("SELECT count(*) FROM zq_content WHERE id BETWEEN 100001 AND 105000"),
              std::to_string(kExtraArticles));
    EXPECT_EQ(
        target->value("SELECT count(*) FROM (SELECT id FROM zq_content GROUP BY id HAVING count(*) > 1)"),
        "0");
    page.expect_buttons_usable();
}

TEST_F(SitePageStopMysql, ScriptStartsARunStopsItAndClosingAsksFirst) {
    // `start` goes on at once; `click 停止` waits until the run has ended.
    const std::string printed = page.run(boxes() + "start 开始迁移\nprint 停止\nclick 停止\nprint 停止\n");
    EXPECT_NE(printed.find("停止 [enabled]\nmessage: 整站迁移已停止"), std::string::npos) << printed;
    EXPECT_NE(printed.find("\n停止 [disabled]\n"), std::string::npos) << printed;
    page.expect_buttons_usable();
    const std::string summary = page.form().text("核对结果");
    const std::size_t named = summary.find("核对报告：");
    ASSERT_NE(named, std::string::npos) << summary;
    const std::size_t start = named + std::string("核对报告：").size();
    const std::filesystem::path report = summary.substr(start, summary.find_first_of("\r\n", start) - start);
    ASSERT_TRUE(std::filesystem::exists(report)) << report;
    std::filesystem::remove(report);

    // Closing during a run asks first: "No" keeps the window and the run,
    // "Yes" stops the run and closes.
    page.window().show();
    page.click("开始迁移");
    const auto answer = [](QMessageBox::StandardButton button) {
        QTimer::singleShot(100, [button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_TRUE(box);
            box->button(button)->click();
        });
    };
    answer(QMessageBox::No);
    EXPECT_FALSE(page.window().close());
    EXPECT_TRUE(page.enabled("停止"));
    answer(QMessageBox::Yes);
    EXPECT_TRUE(page.window().close());
    EXPECT_FALSE(page.form().background_work());
    page.expect_buttons_usable();
    EXPECT_EQ(page.printed(), "");
    // The stopped run's report, written before the window closed.
    EXPECT_NE(read_text(report.string()).find("未处理"), std::string::npos);

    // What the closed run still had on its way never reaches the next run.
    const std::string next = page.run("click 开始迁移\n");
    EXPECT_EQ(next.find("停止"), std::string::npos) << next;
    EXPECT_NE(next.find("核对：全部应迁移的内容都已迁移。"), std::string::npos) << next;
}

// A question about closing while a run goes on is taken away when the run
// ends: the window stays, and the run's end is told.
TEST(SitePageClose, AQuestionPendingWhenTheRunEndsGoesAway) {
    RunFolder folder;
    const auto target = make_target(TargetKind::sqlite, folder, "target");
    PageWindow page(TargetKind::sqlite);
    SiteProfile profile;
    profile.source.login.port = 1;  // refused at once: the run ends while the question waits
    profile.source.login.database = "ceshidede";
    profile.target = target->profile();
    page.run(boxes_script(profile));
    page.window().show();
    page.click("开始迁移");
    ASSERT_TRUE(page.form().background_work());
    // Only should the run's end not take the question away: then it is
    // answered Yes and the test fails on the closed window.
    QTimer fallback;
    fallback.setSingleShot(true);
    QObject::connect(&fallback, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->button(QMessageBox::Yes)->click();
    });
    fallback.start(std::chrono::minutes(1));
    EXPECT_FALSE(page.window().close());
    EXPECT_FALSE(page.form().background_work());
    EXPECT_NE(page.printed().find("message: 整站迁移未开始："), std::string::npos);
    page.expect_buttons_usable();
}

// "重新开始" names the target and the rows it removes, and asks first; No
// leaves everything as it was. A script goes on as Yes.
TEST(SitePageFresh, RestartAsksFirstNamingTheTargetAndTheRows) {
    RunFolder folder;
    DedeSite site;
    const auto target = make_target(TargetKind::sqlite, folder, "target");
    PageWindow page(TargetKind::sqlite);
    const std::string boxes = boxes_script(sample_profile(site, *target));
    EXPECT_NE(page.run(boxes + "click 开始迁移\n").find("message: 整站迁移完成："), std::string::npos);
    const std::string categories = target->value("SELECT count(*) FROM zq_content_sort");
    const std::string question = "“重新开始（清空分类和文章）”将清空NUVOKCMS SQLITE的分类表和内容表：" +
                                 target->profile().file.string() + "\n将删除" + categories +
                                 "个分类和14条内容，无法恢复。确定开始吗？";

    page.run("check 重新开始（清空分类和文章） on\n");
    page.form().set_script_output(nullptr);
    QString asked;
    QTimer::singleShot(0, [&asked] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_TRUE(box);
        asked = box->text();
        box->button(QMessageBox::No)->click();
    });
    page.click("开始迁移");
    EXPECT_EQ(asked.toStdString(), question);
    EXPECT_FALSE(page.form().background_work());
    EXPECT_EQ(target->value("SELECT count(*) FROM zq_content"), "14");

    PageWindow scripted(TargetKind::sqlite);
    const std::string printed = scripted.run(boxes + "check 重新开始（清空分类和文章） on\nclick 开始迁移\n");
    EXPECT_EQ(printed.rfind("question: " + escape_script_text(question) + "\nmessage: 整站迁移完成：", 0), 0u)
        << printed;
}

// The run's outcomes that the command line tells with its options and
// commands are told on the page with the page's own controls.
TEST(SitePageWords, AFilledTargetWithoutTheDedeIdsNamesThePagesBoxes) {
    RunFolder folder;
    DedeSite site;
    const auto target = make_target(TargetKind::sqlite, folder, "target");
    PageWindow page(TargetKind::sqlite);
    const std::string boxes = boxes_script(sample_profile(site, *target)) + "check 选择框3 off\n";
    EXPECT_NE(page.run(boxes + "click 开始迁移\n").find("message: 整站迁移完成："), std::string::npos);

    const std::string refused = page.run("click 开始迁移\n");
    EXPECT_NE(refused.find("message: 整站迁移未开始：目标库中已有分类或内容，而“使用原文章ID”未勾选："
                           "不使用原文章ID时，无法认出已导入的内容，再次写入会重复。"
                           "请勾选“重新开始（清空分类和文章）”清空后重新迁移，或勾选“使用原文章ID”。\n"),
              std::string::npos)
        << refused;
    for (const char* command_words : {"--fresh", "keep_ids"})
        EXPECT_EQ(refused.find(command_words), std::string::npos) << refused;
    page.expect_buttons_usable();
}

TEST(SitePageWords, ALostSourceConnectionSaysToClickStartAgain) {
    RunFolder folder;
    PrivateServer server;
    DedeSite site("sample_site.sql", server.port());
    const auto target = make_target(TargetKind::sqlite, folder, "target");
    PageWindow page(TargetKind::sqlite);
    page.run(boxes_script(sample_profile(site, *target)));

    // Another program holds the target's write lock, so the run, once it has
    // counted, waits at its first row while the DedeCMS server goes away
    // (the migration map is there already, with the site in its header:
    // creating them would wait too).
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(target->profile().file.c_str(), &holder), SQLITE_OK);
    const std::string site_row = "INSERT INTO dede2nuvok_sites VALUES (1, '" +
                                 site_profile::site_name(sample_profile(site, *target).source) + "')";
    for (const std::string& statement : {map_table_statement(), std::string(map_sites_statement()),
                                         std::string(sent_table_statement()), site_row})
        ASSERT_EQ(sqlite3_exec(holder, statement.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    page.click("开始迁移");
    ASSERT_TRUE(wait_until([&] { return page.form().text("进度").find("分类") != std::string::npos; }))
        << page.form().text("进度");
    server.stop();
    sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    ASSERT_TRUE(wait_until([&] { return !page.form().background_work(); }));

    const std::string stopped = page.printed();
    EXPECT_NE(stopped.find("message: 整站迁移停止：织梦数据库连接中断（"), std::string::npos) << stopped;
    EXPECT_NE(stopped.find("），迁移已停止；已写入的数据都已保存，再次点击“开始迁移”会从中断处继续。"),
              std::string::npos)
        << stopped;
    EXPECT_EQ(stopped.find("命令"), std::string::npos) << stopped;
    page.expect_buttons_usable();
}

}  // namespace
}  // namespace dede::testing
