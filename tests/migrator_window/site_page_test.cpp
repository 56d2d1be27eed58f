// The page "整站迁移" of both migrator windows against the test MariaDB:
// a run through the page leaves the tables `dede2nuvok migrate` leaves, a stop
// midway and a second start complete the site, a failed login leaves the
// buttons usable, and profiles go to and from the boxes.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "common/execution_log.h"
#include "common/time_text.h"
#include "migrator_window/migrator_window.h"
#include "site_run/site_fixture.h"
#include "site_run/site_run.h"
#include "target_rows/migration_map.h"
#include "window_common/script_runner.h"
#include "window_common/script_text.h"

namespace dede::testing {
namespace {

using site_migration::SiteProfile;
using site_migration::TargetKind;

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "site_page_test";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

const MigratorVariant& variant_of(TargetKind kind) {
    return kind == TargetKind::sqlite ? sqlite_migrator() : mysql_migrator();
}

// A window whose message boxes print, as in the scripted mode.
class PageWindow {
public:
    explicit PageWindow(TargetKind kind) : window_(variant_of(kind), log_) {
        window_.form().set_script_output(&messages_);
    }

    MigratorWindow& window() { return window_; }
    WidgetForm& form() { return window_.form(); }
    ExecutionLog& log() { return log_; }

    // Runs script lines; returns what they printed since the last call.
    std::string run(const std::string& script) {
        std::istringstream in(script);
        std::ostringstream err;
        const ScriptOutcome outcome = run_script(in, form(), messages_, err);
        EXPECT_EQ(outcome.exit_status, 0) << err.str();
        return printed();
    }

    std::string printed() {
        std::string text = messages_.str();
        messages_.str({});
        return text;
    }

    void click(const char* button) {
        auto* widget = qobject_cast<QAbstractButton*>(form().find_control(button));
        ASSERT_TRUE(widget) << button;
        widget->click();
    }

    bool enabled(std::string_view control) { return form().find_control(control)->isEnabled(); }

    // Every button of the window's operations, and the page's start button, usable again.
    void expect_buttons_usable() {
        for (const auto& operations : variant_of(kind()).operations)
            for (const ButtonOperation& operation : operations)
                EXPECT_TRUE(enabled(operation.button)) << operation.button;
        EXPECT_TRUE(enabled("开始迁移"));
        EXPECT_TRUE(enabled("载入配置"));
        EXPECT_FALSE(enabled("停止"));
    }

    TargetKind kind() { return form().find_control("编辑框7") ? TargetKind::sqlite : TargetKind::mysql; }

private:
    ExecutionLog log_;
    MigratorWindow window_;
    std::ostringstream messages_;
};

// Script lines that put a profile's logins, target and custom model into the boxes.
std::string boxes_script(const SiteProfile& profile) {
    const auto& source = profile.source.login;
    std::string script = "set 编辑框8 " + source.host + "\nset 编辑框13 " + std::to_string(source.port) +
                         "\nset 编辑框9 " + source.user + "\nset 编辑框10 " + source.password +
                         "\nset 编辑框12 " + source.database + "\n";
    if (profile.target.kind == TargetKind::sqlite) {
        script += "set 编辑框7 " + profile.target.file.string() + "\n";
    } else {
        const auto& target = profile.target.login;
        script += "set 编辑框19 " + target.host + "\nset 编辑框24 " + std::to_string(target.port) +
                  "\nset 编辑框20 " + target.user + "\nset 编辑框21 " + target.password + "\nset 编辑框22 " +
                  target.database + "\n";
    }
    // The sample site's custom model; ids kept, so a second run resumes.
    return script +
           "set 编辑框25 dede_addoncase\nset 编辑框27 17\nset 编辑框23 9\n"
           "set 编辑框26 story\nset 编辑框3 body\nset 编辑框6 3\n"
           "set 编辑框4 gallery\nset 编辑框5 pics\nset 编辑框17 6\n"
           "check 选择框3 on\n";
}

// Handles the window's events until `done` or a minute has passed.
template <typename Done>
bool wait_until(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

std::string now_text() { return standard_time_text(current_local_time()); }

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
        << site_migration::render_site_profile(sample_profile(site, *by_command), true);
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
    EXPECT_NE(page.log().text().find("执行时间："), std::string::npos);
    EXPECT_TRUE(page.enabled("打开核对报告"));
    const std::string opened = page.run("click 打开核对报告\n");
    ASSERT_EQ(opened.rfind("open: ", 0), 0u) << opened;
    EXPECT_TRUE(std::filesystem::exists(opened.substr(6, opened.size() - 7)));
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
    EXPECT_NE(asked.find("question: 将从NUVOKCMS中删除迁移写入的友情链接 3 条、"), std::string::npos)
        << asked;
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

TEST_F(SitePageStop, StopMidwayThenASecondStartCompletesTheSite) {
    page.run(boxes());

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
    EXPECT_NE(stopped.find("再次点击“开始迁移”会从中断处继续。"), std::string::npos) << stopped;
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

// The log and summary boxes take what the window grows by; at the window's
// first size the tab control keeps its place.
TEST(SitePageLayout, TheLogAndSummaryBoxesGrowWithTheWindow) {
    PageWindow page(TargetKind::sqlite);
    page.run("page 选择夹1 10\n");
    page.window().show();
    QCoreApplication::processEvents();
    QWidget* tabs = page.form().find_control("选择夹1");
    EXPECT_EQ(tabs->geometry(), QRect(7, 7, 1381, 265));
    QWidget* log = page.form().find_control("迁移记录");
    QWidget* summary = page.form().find_control("核对结果");
    QWidget* note = page.form().find_control("整站迁移说明");
    const QSize log_before = log->size(), summary_before = summary->size();
    EXPECT_GE(log_before.height(), 40);

    page.window().resize(1900, 1000);
    QCoreApplication::processEvents();
    EXPECT_GT(log->height(), log_before.height() + 200);
    EXPECT_GT(summary->height(), summary_before.height() + 200);
    EXPECT_GT(log->width(), log_before.width() + 200);
    EXPECT_GT(summary->width(), summary_before.width() + 150);
    EXPECT_LE(log->geometry().right(), summary->geometry().left());
    EXPECT_LE(summary->geometry().right(), note->geometry().left());
    EXPECT_LE(note->geometry().right(), log->parentWidget()->width())
        << log->geometry().x() << "," << log->width() << " " << summary->geometry().x() << ","
        << summary->width() << " " << note->geometry().x() << "," << note->width();
}

// The profile's file dialog shows TOML files.
TEST(SitePageProfile, TheProfileDialogFiltersTomlFiles) {
    PageWindow page(TargetKind::mysql);
    page.form().set_script_output(nullptr);
    QStringList filters;
    QTimer::singleShot(0, [&filters] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        filters = dialog->nameFilters();
        dialog->reject();
    });
    page.click("载入配置");
    EXPECT_EQ(filters, QStringList{QStringLiteral("TOML (*.toml)")});
}

// Whether a MariaDB server runs over a data folder under `folder`.
bool server_under(const std::filesystem::path& folder) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string command = read_text((entry.path() / "cmdline").string());
        if (command.find("mariadbd") != std::string::npos &&
            command.find("--datadir=" + folder.string()) != std::string::npos)
            return true;
    }
    return false;
}

// Every text a control showed, as seen between the window's events.
class LineWatch : public QObject {
public:
    LineWatch(WidgetForm& form, std::string control) : form_(form), control_(std::move(control)) {}
    bool eventFilter(QObject*, QEvent*) override {
        std::string text = form_.text(control_);
        if (seen.empty() || seen.back() != text) seen.push_back(std::move(text));
        return false;
    }
    std::vector<std::string> seen;

private:
    WidgetForm& form_;
    std::string control_;
};

// The page run from the sample site's backup folder (scripts/sample-backup):
// its load shows on the page, it leaves the tables a run from the live
// server leaves, and a second start takes the loaded copy from the cache.
TEST(SitePageBackup, ARunFromTheBackupFolderMigratesTheSite) {
    const std::string run_start = now_text();
    RunFolder folder;
    DedeSite site;
    const std::string backups = (folder.path() / "backups").string();
    ASSERT_EQ(std::system((std::string(SCRIPTS_DIR) + "/sample-backup " + site.port() + " " +
                           test_env("DEDE_TEST_MYSQL_PASSWORD") + " " + backups + " >/dev/null")
                              .c_str()),
              0);
    const auto live = make_target(TargetKind::sqlite, folder, "live");
    const auto from_backup = make_target(TargetKind::sqlite, folder, "backup");
    PageWindow by_live(TargetKind::sqlite);
    ASSERT_NE(
        by_live.run(boxes_script(sample_profile(site, *live)) + "click 开始迁移\n").find("整站迁移完成"),
        std::string::npos);

    setenv("XDG_CACHE_HOME", (folder.path() / "cache").c_str(), 1);
    PageWindow page(TargetKind::sqlite);
    // A login that reaches nothing: the backup is all the run reads.
    SiteProfile profile = sample_profile(site, *from_backup);
    profile.source.login.port = 1;
    page.run(boxes_script(profile) + "check 备份文件 on\nset 备份文件路径 " + backups + "/backup_data\n");
    // The load's progress reaches the page's line: seen between any two
    // events, before the run's own progress replaces it.
    LineWatch watch(page.form(), "进度");
    QCoreApplication::instance()->installEventFilter(&watch);
    page.click("开始迁移");
    ASSERT_TRUE(wait_until([&] { return !page.form().background_work(); }));
    QCoreApplication::instance()->removeEventFilter(&watch);
    EXPECT_TRUE(std::ranges::any_of(watch.seen, [](const std::string& line) {
        return line.starts_with("载入备份：") && line.ends_with("（100%）");
    })) << page.form().text("迁移记录");
    const std::string printed = page.printed();
    EXPECT_NE(printed.find("message: 整站迁移完成：写入"), std::string::npos) << printed;
    EXPECT_NE(printed.find("核对：全部应迁移的内容都已迁移。"), std::string::npos) << printed;
    EXPECT_NE(page.form().text("迁移记录").find("备份已载入：" + backups + "/backup_data，执行时间："),
              std::string::npos);
    expect_same_tables(*live, *from_backup, run_start);
    page.expect_buttons_usable();

    // Again: no load, the run resumes over the cached copy; its server has
    // ended with the run.
    const std::string again = page.run("click 开始迁移\n");
    EXPECT_NE(again.find("核对：全部应迁移的内容都已迁移。"), std::string::npos) << again;
    EXPECT_NE(
        page.form().text("迁移记录").find("使用已载入的备份（缓存）：" + (folder.path() / "cache").string()),
        std::string::npos);
    EXPECT_FALSE(server_under(folder.path() / "cache"));

    // A backup under another table prefix than the page's: the page's box is named.
    const std::string other = page.run("set 编辑框11 my_\nclick 开始迁移\n");
    EXPECT_NE(other.find("message: 整站迁移未开始：" + backups +
                         "/backup_data：备份中没有表前缀为 my_ 的织梦数据表；表前缀 dede_ "
                         "下有（在“DE数据库”页的表前缀框中填 "
                         "dede_）"),
              std::string::npos)
        << other;
    EXPECT_EQ(other.find("[source]"), std::string::npos) << other;
    page.expect_buttons_usable();
    unsetenv("XDG_CACHE_HOME");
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
    // (the migration map is there already: creating it would wait too).
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(target->profile().file.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, std::string(map_table_statement()).c_str(), nullptr, nullptr, nullptr),
              SQLITE_OK);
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

// The boxes a profile fills, on every page, for a target of `kind`.
std::vector<std::string> profile_boxes(TargetKind kind) {
    std::vector<std::string> boxes = {
        "编辑框8",  "编辑框9",  "编辑框13", "编辑框11",       "编辑框12",          "编辑框16",
        "编辑框31", "编辑框32", "编辑框1",  "编辑框25",       "编辑框27",          "编辑框23",
        "编辑框26", "编辑框3",  "编辑框6",  "编辑框4",        "编辑框5",           "编辑框17",
        "编辑框28", "编辑框29", "编辑框30", "织梦网站根目录", "NUVOKCMS网站根目录"};
    if (kind == TargetKind::sqlite) {
        boxes.push_back("编辑框7");
    } else {
        for (const char* box : {"编辑框19", "编辑框20", "编辑框24", "编辑框22"}) boxes.push_back(box);
    }
    return boxes;
}
constexpr const char* kProfileChecks[] = {"选择框2",  "选择框3",   "分类",         "文章",        "图集",
                                          "软件",     "商品",      "自定义模型",   "单页",        "tags",
                                          "友情链接", "详情页URL", "下载缺失文件", "生成跳转规则"};

TEST(SitePageProfile, SavedWithoutPasswordsUnlessAskedAndLoadedBackIntoTheBoxes) {
    RunFolder folder;
    for (const TargetKind kind : {TargetKind::sqlite, TargetKind::mysql}) {
        SCOPED_TRACE(kind == TargetKind::sqlite ? "sqlite" : "mysql");
        SiteProfile profile;
        profile.source.login = {"db.example", 3307, "dede", "src-secret", "olddb"};
        profile.target.kind = kind;
        profile.target.file = folder.path() / "site.db";
        profile.target.login = {"nk.example", 3308, "nk", "tgt-secret", "nkdb"};
        const std::string plain = (folder.path() / "plain.toml").string();
        const std::string with_passwords = (folder.path() / "with.toml").string();

        PageWindow saved(kind);
        const std::string printed = saved.run(
            boxes_script(profile) +
            "set 编辑框11 cms_\nset 编辑框16 en\ncheck 选择框2 off\nset 编辑框31 sub\nset 编辑框32 pic\n"
            "set 编辑框1 id\ncheck 图集 off\ncheck tags off\nset 分类对应 2=12，5 = 15\n"
            "answer /srv/dede\nclick 选择织梦网站根目录\nanswer /srv/nuvok\nclick 选择NUVOKCMS网站根目录\n"
            "check 下载缺失文件 on\nset 旧网址 http://a.test, https://b.test/cms\n"
            "check 生成跳转规则 on\nset 新网站网址 https://new.example/\nset 内容网址模板 "
            "/{scode}/{id}.html\n"
            "set 分类网址模板 \n"
            "answer " +
            plain + "\nclick 保存配置\ncheck 保存密码 on\nanswer " + with_passwords + "\nclick 保存配置\n");
        EXPECT_EQ(printed,
                  "message: 配置已保存：" + plain + "\nmessage: 配置已保存：" + with_passwords + "\n");
        const std::string plain_text = read_text(plain);
        EXPECT_EQ(plain_text.find("src-secret"), std::string::npos);
        EXPECT_EQ(plain_text.find("tgt-secret"), std::string::npos);
        EXPECT_NE(read_text(with_passwords).find("src-secret"), std::string::npos);
        EXPECT_EQ(read_text(with_passwords).find("tgt-secret") != std::string::npos,
                  kind == TargetKind::mysql);
        // The file with passwords is closed to others.
        namespace fs = std::filesystem;
        const auto others = fs::perms::group_all | fs::perms::others_all;
        EXPECT_EQ(fs::status(with_passwords).permissions() & others, fs::perms::none);

        // What the command line reads from the file is what the boxes said.
        const auto loaded = site_migration::load_site_profile(
            with_passwords, [](std::string_view) { return std::optional<std::string>(); });
        ASSERT_TRUE(std::holds_alternative<SiteProfile>(loaded));
        const SiteProfile& read = std::get<SiteProfile>(loaded);
        EXPECT_EQ(read.source.prefix, "cms_");
        EXPECT_EQ(read.category_map, (std::map<long long, long long>{{2, 12}, {5, 15}}));
        EXPECT_FALSE(read.options.keep_times);
        EXPECT_TRUE(read.options.keep_ids);
        EXPECT_FALSE(read.options.includes(site_migration::Part::images));
        EXPECT_FALSE(read.options.includes(site_migration::Part::tags));
        EXPECT_TRUE(read.options.includes(site_migration::Part::urls));
        ASSERT_EQ(read.custom_models.size(), 1u);
        EXPECT_EQ(read.custom_models[0].fields.size(), 2u);
        ASSERT_TRUE(read.files.has_value());
        EXPECT_EQ(*read.files, (site_migration::FilesProfile{
                                   "/srv/dede", "/srv/nuvok",
                                   std::vector<std::string>{"http://a.test", "https://b.test/cms"}, true}));
        // An emptied template box takes the default.
        EXPECT_EQ(read.urls,
                  (site_migration::UrlsProfile{"/{scode}/{id}.html", "/{sort}/",
                                               "/{sort}/list_{scode}_{page}.html", "https://new.example"}));

        // Loading fills every box as it was; a profile without passwords
        // leaves the password boxes as they are.
        for (const std::string& file : {with_passwords, plain}) {
            PageWindow filled(kind);
            // The page says which source and target it loaded.
            const std::string places =
                "来源：db.example:3307/olddb，目标：" +
                (kind == TargetKind::sqlite ? (folder.path() / "site.db").string() : "nk.example:3308/nkdb");
            EXPECT_EQ(filled.run("answer " + file + "\nclick 载入配置\n"),
                      "message: 配置已载入：" + file + "\\n" + places + "\n");
            EXPECT_EQ(filled.form().text("进度"), "已载入配置：" + places);
            for (const std::string& box : profile_boxes(kind))
                EXPECT_EQ(filled.form().text(box), saved.form().text(box)) << box;
            for (const char* box : kProfileChecks)
                EXPECT_EQ(filled.form().is_checked(box), saved.form().is_checked(box)) << box;
            EXPECT_EQ(filled.form().text("分类对应"), "2=12,5=15");
            EXPECT_EQ(filled.form().text("旧网址"), "http://a.test,https://b.test/cms");
            // The templates as the profile holds them, the defaults filled in.
            EXPECT_EQ(filled.form().text("新网站网址"), "https://new.example");
            EXPECT_EQ(filled.form().text("内容网址模板"), "/{scode}/{id}.html");
            EXPECT_EQ(filled.form().text("分类网址模板"), "/{sort}/");
            EXPECT_EQ(filled.form().text("列表页网址模板"), "/{sort}/list_{scode}_{page}.html");
            const bool has_passwords = file == with_passwords;
            EXPECT_EQ(filled.form().text("编辑框10"), has_passwords ? "src-secret" : "mzkq");
            if (kind == TargetKind::mysql) {
                EXPECT_EQ(filled.form().text("编辑框21"), has_passwords ? "tgt-secret" : "mzkq");
            }
        }

        // A profile of the other target, or one that does not parse, fills nothing.
        const std::string other = (folder.path() / "other.toml").string();
        const std::string broken = (folder.path() / "broken.toml").string();
        std::ofstream(other) << "[source]\ndatabase = \"x\"\n[target]\n"
                             << (kind == TargetKind::sqlite ? "kind = \"mysql\"\ndatabase = \"y\"\n"
                                                            : "kind = \"sqlite\"\nfile = \"/tmp/y.db\"\n");
        std::ofstream(broken) << "[source]\ndatabase = \"x\"\n[target]\nkind = \"sqlite\"\nfile = 3\n";
        PageWindow refused(kind);
        const std::string refusals =
            refused.run("answer " + other + "\nclick 载入配置\nanswer " + broken + "\nclick 载入配置\n");
        EXPECT_NE(refusals.find(kind == TargetKind::sqlite
                                    ? "message: 这是NUVOKCMS MYSQL的配置，请用dede_to_mysql载入"
                                    : "message: 这是NUVOKCMS SQLITE的配置，请用dede_to_sqlite载入"),
                  std::string::npos)
            << refusals;
        // In Chinese, like the window, whatever the locale.
        EXPECT_NE(refusals.find("message: 配置未能载入：" + broken + ":5: target.file: 应为字符串，实为整数"),
                  std::string::npos)
            << refusals;
        EXPECT_EQ(refused.form().text("编辑框12"), "ceshidede");
    }
}

// The source's choice goes to the profile and back; picking one of a DedeCMS
// backup folder's tables_struct_*.txt chooses its folder.
TEST(SitePageProfile, TheBackupChoiceIsSavedAndLoaded) {
    RunFolder folder;
    const std::string database = (folder.path() / "database.toml").string();
    const std::string backup = (folder.path() / "backup.toml").string();
    PageWindow saved(TargetKind::sqlite);
    EXPECT_TRUE(saved.form().is_checked("数据库"));
    saved.run("set 编辑框7 /tmp/x.db\nset 编辑框8 db.example\nanswer " + database + "\nclick 保存配置\n");
    saved.run("answer /srv/site/backup_data/tables_struct_b1e2.txt\nclick 选择备份文件\n");
    EXPECT_TRUE(saved.form().is_checked("备份文件"));
    EXPECT_FALSE(saved.form().is_checked("数据库"));
    EXPECT_EQ(saved.form().text("备份文件路径"), "/srv/site/backup_data");
    saved.run("set 编辑框11 cms_\nanswer " + backup + "\nclick 保存配置\n");
    const auto loaded = site_migration::load_site_profile(backup);
    ASSERT_TRUE(std::holds_alternative<SiteProfile>(loaded));
    EXPECT_EQ(std::get<SiteProfile>(loaded).source.backup, "/srv/site/backup_data");
    EXPECT_EQ(std::get<SiteProfile>(loaded).source.prefix, "cms_");
    EXPECT_EQ(read_text(backup).find("db.example"), std::string::npos);
    saved.run("answer /srv/site/site.sql.gz\nclick 选择备份文件\n");
    EXPECT_EQ(saved.form().text("备份文件路径"), "/srv/site/site.sql.gz");

    // Loading sets the choice, the path and, for a database, its login.
    PageWindow filled(TargetKind::sqlite);
    filled.run("set 编辑框8 kept.example\nanswer " + backup + "\nclick 载入配置\n");
    EXPECT_TRUE(filled.form().is_checked("备份文件"));
    EXPECT_EQ(filled.form().text("备份文件路径"), "/srv/site/backup_data");
    EXPECT_EQ(filled.form().text("编辑框8"), "kept.example");
    EXPECT_EQ(filled.form().text("编辑框11"), "cms_");
    filled.run("answer " + database + "\nclick 载入配置\n");
    EXPECT_TRUE(filled.form().is_checked("数据库"));
    EXPECT_FALSE(filled.form().is_checked("备份文件"));
    EXPECT_EQ(filled.form().text("备份文件路径"), "");
    EXPECT_EQ(filled.form().text("编辑框8"), "db.example");
}

// Bad boxes are named before anything is opened.
TEST(SitePageProfile, BoxesThatCannotBeReadStopTheStartWithAMessage) {
    const struct {
        const char* script;
        const char* message;
    } cases[] = {
        {"click 开始迁移\n", "message: 请选择NUVOKCMS数据库\n"},
        {"set 编辑框7 /tmp/x.db\nset 分类对应 2=x\nclick 开始迁移\n",
         "message: 分类对应格式不对：请写成“2=12,3=13”（织梦分类ID=NUVOKCMS分类ID）\n"},
        {"set 编辑框7 /tmp/x.db\nset 分类对应 2=12,2=13\nclick 开始迁移\n",
         "message: 分类对应格式不对：请写成“2=12,3=13”（织梦分类ID=NUVOKCMS分类ID）\n"},
        {"set 编辑框7 /tmp/x.db\ncheck 分类 off\ncheck 文章 off\ncheck 图集 off\ncheck 软件 off\ncheck 商品 "
         "off\n"
         "check 自定义模型 off\ncheck 单页 off\ncheck tags off\ncheck 友情链接 off\ncheck 详情页URL off\n"
         "click 开始迁移\n",
         "message: 请至少勾选一项迁移内容\n"},
        {"set 编辑框7 /tmp/x.db\nset 织梦网站根目录 /srv/dede\nclick 开始迁移\n",
         "message: 请选择NUVOKCMS网站根目录，网站文件会复制到那里\n"},
        {"set 编辑框7 /tmp/x.db\ncheck 生成跳转规则 on\nset 列表页网址模板 /{sort}/list.html\nclick "
         "开始迁移\n",
         "message: urls.list_page: 必须包含 {page}\n"},
        {"set 编辑框7 /tmp/x.db\ncheck 生成跳转规则 on\nset 内容网址模板 /{sort}/$1.html\nclick 开始迁移\n",
         "message: urls.content: 只能包含字母、数字、- . _ ~ / 和占位符\n"},
        {"set 编辑框7 /tmp/x.db\ncheck 备份文件 on\nclick 开始迁移\n",
         "message: 请选择备份文件：织梦的数据备份目录，或.sql、.sql.gz文件\n"},
    };
    for (const auto& c : cases) {
        PageWindow page(TargetKind::sqlite);
        EXPECT_EQ(page.run(c.script), c.message);
        page.expect_buttons_usable();
    }
}

}  // namespace
}  // namespace dede::testing
