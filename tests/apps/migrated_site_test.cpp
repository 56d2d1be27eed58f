// dede2nuvok after a first run of the sample site into a SQLite file:
// conflicts, logs, the report in the browser, exit statuses and updates.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <thread>

#include "common/time_text.h"
#include "program_run.h"
#include "site_run/site_fixture.h"

namespace dede::testing {
namespace {

// The sample site migrated once into a SQLite file.
class MigratedSiteTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so the members below are ready before
    // this runs. The fatal assertion matters: when the first migration fails, the test body is
    // skipped instead of checking a half-filled target.
    void SetUp() override {
        ASSERT_EQ(dede2nuvok(folder, "migrate " + profile, password_variable()).status, 0);
    }
    // The order of these four members is part of the setup. C++ initializes them top to bottom,
    // and target needs folder, while profile needs folder, site and target. They are destroyed in
    // reverse, so folder outlives whatever was made in it.
    RunFolder folder;
    DedeSite site;
    const std::unique_ptr<NuvokTarget> target =
        make_target(site_profile::TargetKind::sqlite, folder, "nuvokcms");
    const std::string profile =
        write_profile(folder, "site.toml", sample_profile_text(site, target->profile().file.string()));
};

TEST_F(MigratedSiteTest, ARowOutsideTheMapAtAnArticlesIdIsNamedAsAConflictInEveryReportAndExitsWithOne) {
    // Article 2's row becomes the site's own.
    target->run("DELETE FROM dede2nuvok_map WHERE kind = 'articles' AND dede_id = 2");
    // Only the map entry is gone; the row stays in zq_content under id 2. The new title lets the
    // last check tell an untouched row from one that was overwritten.
    target->run("UPDATE zq_content SET title = '本站自己的文章' WHERE id = 2");

    const std::string report = (folder.path() / "report").string();
    const Outcome again =
        dede2nuvok(folder, "migrate " + profile + " --report " + report, password_variable());
    EXPECT_EQ(again.status, 1) << again.out;
    // The three articles add up as 0 written, 2 still known through the map and 1 failed, which is
    // article 2.
    EXPECT_NE(again.out.find("] 文章: 3/3 写入0 已存在2 失败1"), std::string::npos) << again.out;
    EXPECT_NE(again.out.find("ID冲突"), std::string::npos) << again.out;
    EXPECT_NE(read_text((folder.path() / "report" / "dede2nuvok-report.csv").string()).find("ID冲突"),
              std::string::npos);
    EXPECT_NE(read_text((folder.path() / "report" / "dede2nuvok-report.html").string()).find("ID冲突"),
              std::string::npos);
    EXPECT_EQ(target->value("SELECT title FROM zq_content WHERE id = 2"), "本站自己的文章");
}

TEST_F(MigratedSiteTest, AnotherSitesRunAndRollbackAreRefusedWithBothNamesAndExitOne) {
    // One wrong `database =`: another DedeCMS site with the same ids.
    DedeSite other;
    const std::string wrong =
        write_profile(folder, "wrong.toml", sample_profile_text(other, target->profile().file.string()));
    // Taken before either command, so that each refusal can be shown to have neither added nor
    // removed articles.
    const std::string contents = target->value("SELECT count(*) FROM zq_content");
    for (const std::string& command : {"migrate " + wrong + " --update", "rollback " + wrong + " --yes"}) {
        SCOPED_TRACE(command);
        const Outcome refused = dede2nuvok(folder, command, password_variable());
        EXPECT_EQ(refused.status, 1) << refused.out;
        EXPECT_NE(refused.err.find(site.name()), std::string::npos) << refused.err;
        EXPECT_NE(refused.err.find(other.name()), std::string::npos) << refused.err;
        EXPECT_EQ(target->value("SELECT count(*) FROM zq_content"), contents);
    }
}

TEST_F(MigratedSiteTest, AStartRefusedBeforeWritingLeavesNoLog) {
    // The run in SetUp gets no --report, and its log is looked for in the folder of the database
    // file.
    const std::filesystem::path beside = target->profile().file.parent_path();
    const auto logs = [&] {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(beside))
            count += entry.path().filename().string().starts_with("dede2nuvok-log-");
        return count;
    };
    const int before = logs();
    // Exactly one log, from SetUp, must be there first. If logs went to another folder, the count
    // would be 0 before and after, and the comparison at the end would pass without proving
    // anything.
    ASSERT_EQ(before, 1);
    // Without the DedeCMS ids a filled target cannot be resumed: refused.
    const std::string refused = write_profile(
        folder, "refused.toml",
        sample_profile_text(site, target->profile().file.string()) + "\n[options]\nkeep_ids = false\n");
    const Outcome outcome = dede2nuvok(folder, "migrate " + refused, password_variable());
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    EXPECT_NE(outcome.err.find("keep_ids = false"), std::string::npos) << outcome.err;
    EXPECT_EQ(logs(), before);
}

TEST_F(MigratedSiteTest, OpenShowsTheReportInTheDefaultBrowserOrSaysWhyNot) {
    // A browser that notes what it was asked to open.
    const auto bin = folder.path() / "bin";
    std::filesystem::create_directories(bin);
    const auto opened = folder.path() / "opened.txt";
    // The script writes to a .part file and then renames it, because the loop below waits only for
    // the final name to exist and could otherwise read a half-written file. printf adds no
    // newline, so the content can be compared with the bare path.
    write_profile(folder, "bin/xdg-open",
                  "#!/bin/sh\nprintf '%s' \"$1\" > " + opened.string() + ".part\nmv " + opened.string() +
                      ".part " + opened.string() + "\n");
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    const std::string path = "PATH=" + bin.string() + ":/usr/bin:/bin";

    const Outcome verify =
        dede2nuvok(folder, "verify " + profile + " --open", path + " " + password_variable());
    EXPECT_EQ(verify.status, 0) << verify.err;
    // The command may return before the script has finished, so this polls up to 100 times at 50
    // ms, about 5 seconds in all.
    for (int wait = 0; wait < 100 && !std::filesystem::exists(opened); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(read_text(opened.string()),
              (target->profile().file.parent_path() / "dede2nuvok-report.html").string());

    // With no xdg-open on the PATH the verification still counts: the exit status stays 0 and only
    // the error output mentions the browser.
    const Outcome no_browser =
        dede2nuvok(folder, "verify " + profile + " --open", "PATH=/nowhere " + password_variable());
    EXPECT_EQ(no_browser.status, 0) << no_browser.err;
    EXPECT_NE(no_browser.err.find("无法运行 xdg-open"), std::string::npos) << no_browser.err;
}

// A verification that cannot read DedeCMS ends every subcommand's output,
// and so its exit status, with 1.
TEST_F(MigratedSiteTest, AFailedVerificationEndsEverySubcommandWithOne) {
    // The table is dropped after SetUp has migrated, so only the later read of the source can
    // fail.
    site.run("DROP TABLE dede_addonsoft");
    for (const char* command : {"urls ", "verify "}) {
        const Outcome outcome = dede2nuvok(folder, command + profile, password_variable());
        EXPECT_EQ(outcome.status, 1) << command << outcome.out << outcome.err;
        EXPECT_NE(outcome.out.find("核对失败："), std::string::npos) << command << outcome.out;
    }
}

TEST_F(MigratedSiteTest, ChangedItemsAreCountedAndRewrittenOnlyWithUpdate) {
    site.run("UPDATE dede_archives SET title = '新标题' WHERE id = 3");

    // The new site is not current: the last line says so, and the exit status.
    const Outcome left = dede2nuvok(folder, "migrate " + profile, password_variable());
    EXPECT_EQ(left.status, 1) << left.err;
    EXPECT_NE(left.out.find("织梦中已修改的 1 条未更新（加 --update 可更新）。"), std::string::npos)
        << left.out;
    // Matching the end of the output, newline included, pins this as the closing line; a plain
    // search would also accept it further up.
    EXPECT_TRUE(left.out.ends_with("全部应迁移的内容都已迁移，但织梦中已修改的 1 条未更新。\n")) << left.out;
    EXPECT_NE(target->value("SELECT title FROM zq_content WHERE id = 3"), "新标题");

    const Outcome updated = dede2nuvok(folder, "migrate " + profile + " --update", password_variable());
    EXPECT_EQ(updated.status, 0) << updated.err;
    // Article 3 moves from the existing to the updated count: 0 written, 1 updated and 2 existing
    // make 3.
    EXPECT_NE(updated.out.find("] 文章: 3/3 写入0 已更新1 已存在2 失败0"), std::string::npos) << updated.out;
    EXPECT_NE(updated.out.find("已更新 1 条。"), std::string::npos) << updated.out;
    EXPECT_EQ(updated.out.find("未更新"), std::string::npos) << updated.out;
    EXPECT_EQ(target->value("SELECT title FROM zq_content WHERE id = 3"), "新标题");
}

// Edits on both sides: a dry update counts the conflict, the update keeps
// NuvokCMS's version and exits 1, --force takes DedeCMS's and exits 0.
TEST_F(MigratedSiteTest, AnEditOnBothSidesIsCountedKeptOrForced) {
    site.run("UPDATE dede_archives SET title = '织梦的新标题' WHERE id = 3");
    target->run("UPDATE zq_content SET title = '站长的标题' WHERE id = 3");
    // The calls below share one target and build on each other: the conflict has to survive the
    // refused call, the dry run and the plain update for --force to have something to replace.
    const auto migrate = [&](const std::string& options) {
        return dede2nuvok(folder, "migrate " + profile + " " + options, password_variable());
    };
    EXPECT_EQ(migrate("--force").status, 2);  // only with --update

    // A dry run exits 0 even though it counts the conflict; the real update after it exits 1 for
    // the same state.
    const Outcome dry = migrate("--update --dry-run");
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_NE(dry.out.find("更新：将更新 0 条（其中替换NUVOKCMS中的修改 0 条），两边都已修改 1 条"),
              std::string::npos)
        << dry.out;
    const Outcome kept = migrate("--update");
    EXPECT_EQ(kept.status, 1) << kept.out;
    EXPECT_NE(kept.out.find("两边都已修改的 1 条保留了NUVOKCMS中的版本（加 --force 以织梦为准）。"),
              std::string::npos)
        << kept.out;
    EXPECT_TRUE(
        kept.out.ends_with("全部应迁移的内容都已迁移，但两边都已修改的 1 条保留了NUVOKCMS中的版本。\n"))
        << kept.out;
    EXPECT_EQ(target->value("SELECT title FROM zq_content WHERE id = 3"), "站长的标题");

    const Outcome forced = migrate("--update --force");
    EXPECT_EQ(forced.status, 0) << forced.out;
    EXPECT_NE(forced.out.find("以织梦为准，替换了NUVOKCMS中修改过的 1 条。"), std::string::npos)
        << forced.out;
    EXPECT_EQ(target->value("SELECT title FROM zq_content WHERE id = 3"), "织梦的新标题");
}

}  // namespace
}  // namespace dede::testing
