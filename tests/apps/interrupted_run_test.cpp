// dede2nuvok stopped midway: by Ctrl+C (once, or twice), killed at several
// points, or by a DedeCMS server that goes away. What it wrote stays, and
// the next run carries on.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>

#include "common/time_text.h"
#include "program_run.h"
#include "site_run/site_fixture.h"

namespace dede::testing {
namespace {

// The first Ctrl+C once a line that `wait_for` names has come; the second
// (when asked) right after.
Outcome interrupted(const std::string& arguments, const std::string& wait_for, bool twice) {
    return run_until(arguments, wait_for, [twice](pid_t child) {
        kill(child, SIGINT);
        // Apart, or the two could arrive as one.
        if (twice) {
            usleep(100 * 1000);
            kill(child, SIGINT);
        }
    });
}

TEST(Dede2nuvokTest, CtrlCStopsBetweenRowsAndASecondEndsAtOnce) {
    RunFolder folder;
    DedeSite site;
    // Enough articles that the run is still busy when Ctrl+C comes.
    add_articles(site, 30000);
    const auto target = make_target(site_profile::TargetKind::sqlite, folder, "nuvokcms");
    const std::string profile =
        write_profile(folder, "site.toml", sample_profile_text(site, target->profile().file.string()));
    setenv("DEDE2NUVOK_SOURCE_PASSWORD", test_env("DEDE_TEST_MYSQL_PASSWORD").c_str(), 1);

    const Outcome stopped = interrupted("migrate " + profile, "] 分类", false);
    EXPECT_EQ(stopped.status, 1) << stopped.out;
    EXPECT_NE(stopped.out.find("已停止：已写入的数据都已保存，再次运行同一命令会从中断处继续"),
              std::string::npos)
        << stopped.out;
    EXPECT_NE(stopped.out.find("核对报告："), std::string::npos) << stopped.out;
    // What the stop left is unprocessed, not failed.
    EXPECT_NE(stopped.out.find("\n迁移运行中途停止："), std::string::npos) << stopped.out;
    EXPECT_EQ(stopped.out.find("写入失败"), std::string::npos) << stopped.out;

    // After a fresh start the advice is the command without it.
    const Outcome fresh = interrupted("migrate " + profile + " --fresh", "] 分类", false);
    EXPECT_EQ(fresh.status, 1) << fresh.out;
    EXPECT_NE(fresh.out.find("运行 dede2nuvok migrate " + profile + " 会从中断处继续（不要再加 --fresh"),
              std::string::npos)
        << fresh.out;
    EXPECT_EQ(fresh.out.find("同一命令"), std::string::npos) << fresh.out;
    const long articles = std::stol(target->value("SELECT count(*) FROM zq_content"));
    EXPECT_LT(articles, 30003);

    // The second Ctrl+C does not wait for the row, the summary or the report.
    const Outcome ended = interrupted("migrate " + profile, "] 分类", true);
    EXPECT_EQ(ended.status, 1) << ended.out;
    EXPECT_EQ(ended.out.find("核对报告："), std::string::npos) << ended.out;

    const Outcome rest = dede2nuvok(folder, "migrate " + profile, password_variable());
    EXPECT_EQ(rest.status, 0) << rest.out << rest.err;
    unsetenv("DEDE2NUVOK_SOURCE_PASSWORD");
}

// The profile of the sample site for a target of either kind.
std::string profile_text(const DedeSite& site, const NuvokTarget& target) {
    const site_profile::TargetProfile place = target.profile();
    std::string text = sample_profile_text(site, place.file.string());
    if (place.kind == site_profile::TargetKind::mysql) {
        const std::string sqlite = "kind = \"sqlite\"\nfile = \"" + place.file.string() + "\"\n";
        text.replace(text.find(sqlite), sqlite.size(),
                     "kind = \"mysql\"\nhost = \"" + place.login.host +
                         "\"\nport = " + std::to_string(place.login.port) + "\nuser = \"" + place.login.user +
                         "\"\ndatabase = \"" + place.login.database + "\"\n");
    }
    return text;
}

class KilledRunTest : public ::testing::TestWithParam<site_profile::TargetKind> {};

// Killed at once (no stop between rows, no report): in the middle of the
// articles, again after the categories of the resumed run, and after the
// articles. Each next run carries on, and the last leaves the tables of a
// run that was never killed.
TEST_P(KilledRunTest, KilledAtSeveralPointsThenResumedEqualsAnUninterruptedRun) {
    const std::string run_start = standard_time_text(current_local_time());
    RunFolder folder;
    DedeSite site;
    add_articles(site, 3000);
    setenv("DEDE2NUVOK_SOURCE_PASSWORD", test_env("DEDE_TEST_MYSQL_PASSWORD").c_str(), 1);
    setenv("DEDE2NUVOK_TARGET_PASSWORD", test_env("DEDE_TEST_MYSQL_PASSWORD").c_str(), 1);
    const auto whole = make_target(GetParam(), folder, "whole");
    const auto killed = make_target(GetParam(), folder, "killed");
    const std::string whole_profile = write_profile(folder, "whole.toml", profile_text(site, *whole));
    const std::string profile = write_profile(folder, "killed.toml", profile_text(site, *killed)) +
                                " --report " + folder.path().string();
    ASSERT_EQ(dede2nuvok(folder, "migrate " + whole_profile + " --report " + folder.path().string()).status,
              0);

    bool first = true;
    for (const char* wait_for : {"] 分类", "] 分类", "] 文章"}) {
        SCOPED_TRACE(wait_for);
        const Outcome outcome =
            run_until("migrate " + profile, wait_for, [](pid_t child) { kill(child, SIGKILL); });
        // The first is certainly killed among its 3000 articles; a later one may end first.
        if (first) {
            EXPECT_EQ(outcome.status, -1) << outcome.out;
        }
        first = false;
    }
    const Outcome rest = dede2nuvok(folder, "migrate " + profile);
    EXPECT_EQ(rest.status, 0) << rest.out << rest.err;
    expect_same_tables(*whole, *killed, run_start);
    EXPECT_EQ(killed->value("SELECT count(*) FROM dede2nuvok_map"),
              whole->value("SELECT count(*) FROM dede2nuvok_map"));
    unsetenv("DEDE2NUVOK_SOURCE_PASSWORD");
    unsetenv("DEDE2NUVOK_TARGET_PASSWORD");
}

// Killed in the middle of the articles, then rolled back: nothing of the run
// is left (on MySQL also the rows of an INSERT whose entries the kill took).
TEST_P(KilledRunTest, ARollbackAfterAKillLeavesNothingOfTheRun) {
    RunFolder folder;
    DedeSite site;
    add_articles(site, 3000);
    setenv("DEDE2NUVOK_SOURCE_PASSWORD", test_env("DEDE_TEST_MYSQL_PASSWORD").c_str(), 1);
    setenv("DEDE2NUVOK_TARGET_PASSWORD", test_env("DEDE_TEST_MYSQL_PASSWORD").c_str(), 1);
    const auto killed = make_target(GetParam(), folder, "killed");
    const std::string profile = write_profile(folder, "killed.toml", profile_text(site, *killed));
    const Outcome outcome = run_until("migrate " + profile + " --report " + folder.path().string(), "] 文章",
                                      [](pid_t child) { kill(child, SIGKILL); });
    EXPECT_EQ(outcome.status, -1) << outcome.out;
    const Outcome undone = dede2nuvok(folder, "rollback " + profile);
    EXPECT_EQ(undone.status, 0) << undone.out << undone.err;
    EXPECT_NE(undone.out.find("迁移记录已清空"), std::string::npos) << undone.out;
    for (const char* table : {"zq_content", "zq_content_sort", "zq_link", "dede2nuvok_map"})
        EXPECT_EQ(killed->value(std::string("SELECT count(*) FROM ") + table), "0") << table;
    unsetenv("DEDE2NUVOK_SOURCE_PASSWORD");
    unsetenv("DEDE2NUVOK_TARGET_PASSWORD");
}

INSTANTIATE_TEST_SUITE_P(Targets, KilledRunTest,
                         ::testing::Values(site_profile::TargetKind::sqlite, site_profile::TargetKind::mysql),
                         [](const auto& info) {
                             return info.param == site_profile::TargetKind::sqlite ? "sqlite" : "mysql";
                         });

// The profile naming its site: the site loaded again has a database of another name.
std::string same_site(std::string profile) {
    const std::string section = "[source]\n";
    return profile.replace(profile.find(section), section.size(), section + "site = \"示例网站\"\n");
}

TEST(Dede2nuvokTest, ASourceServerThatStopsMidwayIsToldExitsWithOneAndTheNextRunCompletes) {
    RunFolder folder;
    PrivateServer server;
    const auto target = make_target(site_profile::TargetKind::sqlite, folder, "nuvokcms");
    const std::string profile = (folder.path() / "site.toml").string();
    setenv("DEDE2NUVOK_SOURCE_PASSWORD", test_env("DEDE_TEST_MYSQL_PASSWORD").c_str(), 1);
    {
        DedeSite site("sample_site.sql", server.port());
        add_articles(site, 30000);
        write_profile(folder, "site.toml",
                      same_site(sample_profile_text(site, target->profile().file.string())));
        const Outcome cut = run_until("migrate " + profile, "] 分类", [&](pid_t) { server.stop(); });
        EXPECT_EQ(cut.status, 1) << cut.out;
        EXPECT_NE(cut.out.find("织梦数据库连接中断"), std::string::npos) << cut.out;
        EXPECT_NE(cut.out.find("再次运行同一命令会从中断处继续"), std::string::npos) << cut.out;
        // Consistent: whole articles only, as many as were told written (beside the 10 categories).
        const long articles = std::stol(target->value("SELECT count(*) FROM zq_content"));
        EXPECT_LT(articles, 30003);
        EXPECT_EQ(target->value("SELECT count(*) FROM zq_content WHERE id > 1000 AND content = ''"), "0");
        EXPECT_NE(cut.out.find("写入 " + std::to_string(articles + 10) + " 项（分类 10，文章 " +
                               std::to_string(articles)),
                  std::string::npos)
            << cut.out;
        ASSERT_TRUE(server.start());  // empty: the site is loaded again below
    }
    DedeSite site("sample_site.sql", server.port());
    add_articles(site, 30000);
    write_profile(folder, "site.toml", same_site(sample_profile_text(site, target->profile().file.string())));
    const Outcome rest = dede2nuvok(folder, "migrate " + profile);
    EXPECT_EQ(rest.status, 0) << rest.out << rest.err;
    EXPECT_EQ(target->value("SELECT count(*) FROM zq_content WHERE id BETWEEN 1001 AND 31000"), "30000");
    unsetenv("DEDE2NUVOK_SOURCE_PASSWORD");
}

}  // namespace
}  // namespace dede::testing
