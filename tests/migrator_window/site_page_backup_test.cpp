// The page "整站迁移" run from a DedeCMS backup instead of its database.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "migrator_window/page_window.h"
#include "site_run/site_fixture.h"

namespace dede::testing {
namespace {

using site_profile::SiteProfile;
using site_profile::TargetKind;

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

}  // namespace
}  // namespace dede::testing
