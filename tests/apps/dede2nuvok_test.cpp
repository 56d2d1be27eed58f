// dede2nuvok as a user runs it: exit statuses, what it prints, the report
// and the dry run, on the sample site with a SQLite target.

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

// Runs migrate on four broken profiles, then the program with wrong command lines. Both kinds of
// mistake must end with status 2, which keeps them apart from the status 1 that later tests expect
// when a run itself fails.
TEST(Dede2nuvokTest, UsageAndProfileErrorsExitWithTwoNamingFileLineAndKeyAndOpenNothing) {
    RunFolder folder;
    const std::string target = (folder.path() / "never.db").string();
    struct Case {
        const char* name;
        std::string text;
        std::string says;  // what the message holds after the file's name
    };
    const std::string target_table = "[target]\nkind = \"sqlite\"\nfile = \"" + target + "\"\n";
    const Case cases[] = {
        {"unknown key", "[source]\ndatabase = \"d\"\ncolour = \"red\"\n" + target_table, ":3: source.colour"},
        {"wrong type", "[source]\ndatabase = \"d\"\nport = \"3306\"\n" + target_table, ":3: source.port"},
        {"missing target", "[source]\ndatabase = \"d\"\n", ": target"},
        {"malformed", "[source\ndatabase = \"d\"\n", ":1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = write_profile(folder, "bad.toml", c.text);
        const Outcome outcome = dede2nuvok(folder, "migrate " + file);
        EXPECT_EQ(outcome.status, 2);
        // The path and the expected text are joined before the search, so the position must follow
        // the file name directly. Finding both somewhere in the message would not be enough.
        EXPECT_NE(outcome.err.find(file + c.says), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.out, "");
        // Nothing in this test creates never.db, so finding it here would mean that a run went on
        // to the target in spite of the bad profile.
        EXPECT_FALSE(std::filesystem::exists(target));
        EXPECT_FALSE(std::filesystem::exists(folder.path() / "dede2nuvok-report.html"));
    }
    // Three wrong command lines: no command at all, a command without its profile, and an option
    // that does not exist.
    EXPECT_EQ(dede2nuvok(folder, "").status, 2);
    EXPECT_EQ(dede2nuvok(folder, "migrate").status, 2);
    EXPECT_EQ(dede2nuvok(folder, "migrate a.toml --colour").status, 2);
    const Outcome version = dede2nuvok(folder, "--version");
    EXPECT_EQ(version.status, 0);
    // regex_match must cover the whole output, so the version line has to be alone on stdout, with
    // its line feed.
    EXPECT_TRUE(std::regex_match(version.out, std::regex("dede2nuvok [0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << version.out;
    const Outcome example = dede2nuvok(folder, "profile");
    EXPECT_EQ(example.status, 0);
    EXPECT_NE(example.out.find("[[custom_model]]"), std::string::npos);
}

// Runs the same handful of wrong or harmless commands under five locale settings and checks the
// language of the answer. No DedeSite is made here, so the expected texts must appear before any
// source database is needed.
TEST(Dede2nuvokTest, HelpUsageAndProfileErrorsFollowTheLocale) {
    RunFolder folder;
    // A valid profile that lacks just the [files] table. Its path also serves as the stem for the
    // name of a file that does not exist.
    const std::string without_files = write_profile(
        folder, "site.toml", "[source]\ndatabase = \"d\"\n[target]\nkind = \"sqlite\"\nfile = \"x.db\"\n");
    struct Case {
        const char* locale;
        bool chinese;
    };
    // The cases fix the order of precedence: LC_ALL=C beats a Chinese LANG, and a Chinese
    // LC_MESSAGES beats an English LANG. zh_TW counts as Chinese like zh_CN, and with no variable
    // set the texts are English.
    const Case cases[] = {
        {"LANG=C.UTF-8", false},
        {"", false},
        {"LANG=zh_CN.UTF-8", true},
        {"LC_MESSAGES=zh_TW.UTF-8 LANG=en_US.UTF-8", true},
        {"LC_ALL=C LANG=zh_CN.UTF-8", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        // The variables of whoever runs the tests are removed first. Otherwise an inherited LC_ALL
        // would override the LANG of a case, and the empty case would not be empty.
        const std::string environment = std::string("env -u LC_ALL -u LC_MESSAGES -u LANG ") + c.locale;
        const auto says = [&](const Outcome& outcome, const std::string& chinese,
                              const std::string& english) {
            // Help arrives on stdout and errors on stderr, so the check takes stdout if it holds
            // anything and stderr if not.
            const std::string& text = outcome.out.empty() ? outcome.err : outcome.out;
            EXPECT_NE(text.find(c.chinese ? chinese : english), std::string::npos) << text;
            // The other language must be absent as well, so a message printed in both would fail.
            // The two texts of a call must therefore not contain one another.
            EXPECT_EQ(text.find(c.chinese ? english : chinese), std::string::npos) << text;
        };
        const Outcome help = dede2nuvok(folder, "migrate --help", environment);
        EXPECT_EQ(help.status, 0);
        says(help, "用法：dede2nuvok migrate", "Usage: dede2nuvok migrate");
        says(help, "站点配置（TOML）", "the site profile (TOML)");
        says(help, "同时更新迁移后在织梦中修改过的数据",
             "also rewrite the rows whose DedeCMS values changed");

        const Outcome usage = dede2nuvok(folder, "migrate", environment);
        EXPECT_EQ(usage.status, 2);
        says(usage, "缺少 PROFILE", "PROFILE is required");
        says(dede2nuvok(folder, "verify a.toml b.toml", environment), "多余的参数：b.toml",
             "argument was not expected: b.toml");

        const Outcome missing = dede2nuvok(folder, "verify " + without_files + ".gone", environment);
        EXPECT_EQ(missing.status, 2);
        says(missing, without_files + ".gone: 没有这个文件", without_files + ".gone: no such file");
        const std::string bad_port = write_profile(
            folder, "port.toml",
            "[source]\ndatabase = \"d\"\nport = 0\n[target]\nkind = \"sqlite\"\nfile = \"x.db\"\n");
        says(dede2nuvok(folder, "migrate " + bad_port, environment),
             bad_port + ":3: source.port: 必须在 1 到 65535 之间",
             bad_port + ":3: source.port: must be between 1 and 65535");

        const Outcome files = dede2nuvok(folder, "files " + without_files, environment);
        EXPECT_EQ(files.status, 2);
        says(files, without_files + ": files：配置中没有 [files] 表",
             without_files + ": files: the profile has no [files] table");
    }
}

// One site and one target go through the whole sequence: dry run, first run, repeated run, verify,
// urls, and then the same checks with an article missing. The steps build on each other: the
// repeated run needs the rows of the first, and the deletion must come after the checks that
// expect a complete target.
TEST(Dede2nuvokTest, MigratesTheSiteReportsAndExitsZeroThenAgainWritingNothing) {
    RunFolder folder;
    DedeSite site;
    const auto target = make_target(site_profile::TargetKind::sqlite, folder, "nuvokcms");
    const std::string profile =
        write_profile(folder, "site.toml", sample_profile_text(site, target->profile().file.string()));

    const Outcome dry = dede2nuvok(folder, "migrate " + profile + " --dry-run", password_variable());
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_NE(dry.out.find("文章：3 条"), std::string::npos) << dry.out;
    // The detail URLs of what the run will write, and what it will leave out.
    EXPECT_NE(dry.out.find("详情页URL：约 14 条"), std::string::npos) << dry.out;
    EXPECT_NE(dry.out.find("  文章：未发布（arcrank不为0） 1 条，没有附加表记录 1 条，"), std::string::npos)
        << dry.out;
    // The target must still be empty here. If the dry run had written anything, the first run's
    // counts below would also be wrong, since they expect 3 articles written and 0 already there.
    EXPECT_EQ(target->value("SELECT count(*) FROM zq_content_sort"), "0");

    // The test does not create this folder itself, so the run given --report has to.
    const std::string report = (folder.path() / "report").string();
    // In an English locale too, the run's texts are the windows' Chinese ones.
    const Outcome first = dede2nuvok(folder, "migrate " + profile + " --report " + report,
                                     "LANG=C.UTF-8 " + password_variable());
    EXPECT_EQ(first.status, 0) << first.err;
    // Not a terminal: plain lines, one per step.
    EXPECT_NE(first.out.find("] 文章: 3/3 写入3 已存在0 失败0"), std::string::npos) << first.out;
    // A carriage return would mean a progress line being redrawn in place, which belongs on a
    // terminal and not in captured output.
    EXPECT_EQ(first.out.find('\r'), std::string::npos);
    EXPECT_NE(first.out.find("核对报告：" + report + "/dede2nuvok-report.html\n全部应迁移的内容都已迁移。\n"),
              std::string::npos)
        << first.out;
    // The 14 detail URLs are the same number that the dry run announced as an estimate, so a
    // change to either count must keep the two in step.
    EXPECT_NE(first.out.find("\n设置标签 6 条。\n设置详情页URL 14 条。\n"), std::string::npos) << first.out;
    // The run's own log: a header without the password, the database's words, the summary; the report links
    // it.
    std::vector<std::filesystem::path> logs;
    // The hyphen at the end of the prefix matters: it leaves out dede2nuvok-log.txt, the copy
    // under the fixed name, and counts the stamped logs alone.
    for (const auto& entry : std::filesystem::directory_iterator(report))
        if (entry.path().filename().string().starts_with("dede2nuvok-log-")) logs.push_back(entry.path());
    // An ASSERT, because logs[0] is read next and an empty vector would make that undefined.
    ASSERT_EQ(logs.size(), 1u);
    const std::string log = read_text(logs[0].string());
    // The log ends its lines with CR LF, unlike the program's stdout. Texts that begin with \r\n
    // must therefore start a line, and those that end with it must finish one.
    for (const std::string& told :
         {std::string("dede2nuvok "), std::string("\r\n开始时间："),
          "\r\n命令：dede2nuvok migrate " + profile, std::string("database = \"") + site.name(),
          std::string("织梦数据库服务器："), std::string("NUVOKCMS数据库：SQLite "),
          std::string("\r\n运行结果：\r\n写入 "), std::string("全部应迁移的内容都已迁移。\r\n"),
          std::string("\r\n织梦数据库："), "\r\nNUVOKCMS：SQLite " + target->profile().file.string(),
          std::string("\r\n文章：新增3条，更新0条，失败0条。执行时间："),
          std::string("\r\ntags：新增0条，更新6条，失败0条。执行时间：")})
        EXPECT_NE(log.find(told), std::string::npos) << told << "\n" << log;
    // A counter line per batch, no line per written row; the end time last.
    EXPECT_EQ(log.find("成功。原"), std::string::npos) << log;
    EXPECT_TRUE(
        std::regex_search(log, std::regex("全部应迁移的内容都已迁移。\r\n结束时间：[-0-9]+ [:0-9]+\r\n$")))
        << log;
    EXPECT_EQ(log.find(test_env("DEDE_TEST_MYSQL_PASSWORD")), std::string::npos);
    // The newest run's log and report also under the fixed names.
    EXPECT_EQ(read_text(report + "/dede2nuvok-log.txt"), log);
    // regex_match gives a bool, which adds 0 or 1 per entry. The expected 2 stands for one html
    // and one csv of the same run; the copies under fixed names carry no stamp and do not match.
    std::size_t stamped_reports = 0;
    for (const auto& entry : std::filesystem::directory_iterator(report))
        stamped_reports += std::regex_match(entry.path().filename().string(),
                                            std::regex("dede2nuvok-report-[0-9]{8}-[0-9]{6}\\.(html|csv)"));
    EXPECT_EQ(stamped_reports, 2u);
    // The link holds the bare file name, so it still works when the report folder is moved as a
    // whole.
    EXPECT_NE(read_text(report + "/dede2nuvok-report.html")
                  .find("<a href=\"" + logs[0].filename().string() + "\">"),
              std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "report" / "dede2nuvok-report.csv"));
    EXPECT_EQ(first.out.find(test_env("DEDE_TEST_MYSQL_PASSWORD")), std::string::npos);

    // The same command again must find what the first run wrote: 3 articles handled, 0 written, 3
    // already there. This run has no --report, which the check of the default place below relies
    // on.
    const Outcome second = dede2nuvok(folder, "migrate " + profile, password_variable());
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_NE(second.out.find("] 文章: 3/3 写入0 已存在3 失败0"), std::string::npos) << second.out;
    // Without --report, the report lies beside the SQLite file.
    EXPECT_TRUE(std::filesystem::exists(target->profile().file.parent_path() / "dede2nuvok-report.html"));

    const Outcome verify = dede2nuvok(folder, "verify " + profile, password_variable());
    EXPECT_EQ(verify.status, 0) << verify.err;

    // The old addresses alone, with the default templates; then the check
    // of a site that does not answer.
    const Outcome urls = dede2nuvok(folder, "urls " + profile + " --report " + report, password_variable());
    EXPECT_EQ(urls.status, 0) << urls.err;
    EXPECT_NE(urls.out.find("站内链接已改写 0"), std::string::npos) << urls.out;
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "report" / "dede2nuvok-redirects.txt"));
    // Nothing is expected to listen on port 1 of the loopback address, so each request fails at
    // once and the check ends with status 1.
    const Outcome check =
        dede2nuvok(folder, "urls " + profile + " --check http://127.0.0.1:1", password_variable());
    EXPECT_EQ(check.status, 1) << check.err;
    EXPECT_NE(check.out.find("0 /a/news/company/2024/0105/1.html（内容 ID 1，旧网址 /"), std::string::npos)
        << check.out;
    // The back reference \1 demands the same number twice: as many addresses failed as were
    // checked. The test need not know how many that is.
    EXPECT_TRUE(std::regex_search(check.out, std::regex("检查新地址 ([0-9]+) 个，未返回 200 的 \\1 个。")))
        << check.out;

    // Items missing from the target: verify says so, exit 1.
    target->run("DELETE FROM zq_content WHERE id = 1");
    const Outcome incomplete = dede2nuvok(folder, "verify " + profile, password_variable());
    EXPECT_EQ(incomplete.status, 1);
    EXPECT_NE(incomplete.out.find("有 1 条应迁移的内容不在NUVOKCMS中"), std::string::npos) << incomplete.out;
    // The old addresses' run ends with the same verdict, and so with 1.
    const Outcome urls_incomplete = dede2nuvok(folder, "urls " + profile, password_variable());
    // urls ran with status 0 while the target was complete, so this 1 comes from the deleted
    // article.
    EXPECT_EQ(urls_incomplete.status, 1) << urls_incomplete.out;
    EXPECT_TRUE(urls_incomplete.out.ends_with("有 1 条应迁移的内容不在NUVOKCMS中。\n"))
        << urls_incomplete.out;
}

// Uses a MySQL target, since the length limit under test is that of a MySQL column; SQLite does
// not enforce declared lengths.
TEST(Dede2nuvokTest, AValueMysqlWouldCutFailsTheRunNamingTheColumnAndItsLength) {
    RunFolder folder;
    DedeSite site;
    // Software 8's one download address is wider than the enclosure column.
    site.run(
        "UPDATE dede_addonsoft SET softlinks = CONCAT('{dede:link text=''a''} http://dl.example.com/', "
        "REPEAT('x', 120), '.zip {/dede:link}') WHERE aid = 8");
    const auto target = make_target(site_profile::TargetKind::mysql, folder, "nuvokcms");
    const auto& login = target->profile().login;
    std::string text = sample_profile_text(site, "unused");
    // Swaps the SQLite target table for a MySQL one by cutting from [target] up to the first
    // [[custom_model]]. The sample text must hold both in that order: if [target] were not found,
    // replace would throw std::out_of_range.
    text.replace(text.find("[target]"), text.find("[[custom_model]]") - text.find("[target]"),
                 "[target]\nkind = \"mysql\"\nhost = \"" + login.host +
                     "\"\nport = " + std::to_string(login.port) + "\nuser = \"" + login.user +
                     "\"\ndatabase = \"" + login.database + "\"\n\n");
    const std::string profile = write_profile(folder, "site.toml", text);
    // The target table written above has no password, so it is handed over in the environment,
    // next to the one for the source.
    const Outcome run = dede2nuvok(folder, "migrate " + profile,
                                   password_variable() + " DEDE2NUVOK_TARGET_PASSWORD=" + login.password);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("enclosure（最长100个字符）"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("有 1 条内容的值超出NUVOKCMS MYSQL字段长度，被截断。"), std::string::npos)
        << run.out;
    // A shortened value must not pass as success: the sentence that everything was migrated has to
    // be missing, not merely followed by a warning.
    EXPECT_EQ(run.out.find("全部应迁移的内容都已迁移"), std::string::npos) << run.out;
}

// Follows one edited article through verify, a rollback dry run, a plain rollback and a forced
// one. Each rollback depends on what the one before it left in the target, so their order cannot
// be changed.
TEST(Dede2nuvokTest, ARowChangedInNuvokIsReportedThenRollbackKeepsItUnlessForced) {
    RunFolder folder;
    DedeSite site;
    const auto target = make_target(site_profile::TargetKind::sqlite, folder, "nuvokcms");
    const std::string profile =
        write_profile(folder, "site.toml", sample_profile_text(site, target->profile().file.string()));
    ASSERT_EQ(dede2nuvok(folder, "migrate " + profile, password_variable()).status, 0);
    target->run("UPDATE zq_content SET title = '在NUVOKCMS中改过' WHERE id = 1");

    const std::string report = (folder.path() / "report").string();
    const Outcome verify =
        dede2nuvok(folder, "verify " + profile + " --report " + report, password_variable());
    // An edit made in the target is reported but is no failure: nothing is missing, so verify
    // still ends with 0.
    EXPECT_EQ(verify.status, 0) << verify.out;
    EXPECT_NE(verify.out.find("NUVOKCMS中已修改：1 条"), std::string::npos) << verify.out;
    for (const char* file : {"dede2nuvok-report.csv", "dede2nuvok-report.html"})
        EXPECT_NE(read_text((folder.path() / "report" / file).string()).find("NUVOKCMS中已修改"),
                  std::string::npos)
            << file;

    const std::string rows = target->value("SELECT count(*) FROM zq_content");
    // The rollbacks in this test get no source password, so they have to work without logging in
    // to the DedeCMS database.
    const Outcome dry = dede2nuvok(folder, "rollback " + profile + " --dry-run");
    // The same status as the real rollback below: 1 as long as the edited article stays. The
    // forced one gives 0.
    EXPECT_EQ(dry.status, 1);
    EXPECT_NE(dry.out.find("试运行，未删除任何数据。将删除：\n"), std::string::npos) << dry.out;
    // Three articles were migrated and one was edited since, which leaves 2 to delete.
    EXPECT_NE(dry.out.find("  文章：2 条\n"), std::string::npos) << dry.out;
    EXPECT_EQ(target->value("SELECT count(*) FROM zq_content"), rows);

    const Outcome kept = dede2nuvok(folder, "rollback " + profile, "LANG=C.UTF-8");
    EXPECT_EQ(kept.status, 1) << kept.err;
    EXPECT_NE(kept.out.find("  文章：织梦ID 1，NUVOKCMS ID 1\n"), std::string::npos) << kept.out;
    // Its category (and the one above it) stay with it.
    EXPECT_NE(kept.out.find("保留的内容仍在使用，未删除：2 条\n"), std::string::npos) << kept.out;
    // The 3 records are the edited article and the 2 categories it still needs. They must stay in
    // the record, or the forced rollback could not find these rows later.
    EXPECT_NE(kept.out.find("迁移记录中还有 3 条。\n"), std::string::npos) << kept.out;
    // Under LANG=C.UTF-8 this hint is in English, although the run's own texts around it stay
    // Chinese.
    EXPECT_NE(kept.out.find("add --force to remove them too."), std::string::npos) << kept.out;
    EXPECT_EQ(target->value("SELECT count(*) FROM zq_content"), "1");

    // Finishes what the plain rollback left: the count of 1 article shows that just the kept one
    // was still there to delete.
    const Outcome forced = dede2nuvok(folder, "rollback " + profile + " --force", "LANG=zh_CN.UTF-8");
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_NE(forced.out.find("撤销迁移，已删除：\n  文章：1 条\n"), std::string::npos) << forced.out;
    EXPECT_NE(forced.out.find("迁移记录已清空。"), std::string::npos) << forced.out;
    EXPECT_EQ(target->value("SELECT count(*) FROM zq_content"), "0");
}

// Checks first that a report replaces what already lies under its name, then that a log or report
// that cannot be written gives status 1 and leaves no partial file.
TEST(Dede2nuvokTest, ReportAndLogAreWrittenWholeInPlaceOrTheExitStatusSaysSo) {
    namespace fs = std::filesystem;
    RunFolder folder;
    DedeSite site;
    const auto target = make_target(site_profile::TargetKind::sqlite, folder, "nuvokcms");
    const std::string profile =
        write_profile(folder, "site.toml", sample_profile_text(site, target->profile().file.string()));
    const fs::path report = folder.path() / "report";
    fs::create_directories(report);
    std::ofstream(folder.path() / "precious.txt") << "keep me";
    // The report's fixed name is already taken by a link to another file. Writing through the link
    // would destroy precious.txt, so the run has to replace the link itself.
    fs::create_symlink(folder.path() / "precious.txt", report / "dede2nuvok-report.html");
    // Stands for the leftover of an interrupted run: a half-written report under a temporary name,
    // which the next run is expected to clear away.
    std::ofstream(report / ".dede2nuvok-report.html.part-Xy12Zw") << "<html><body>half";

    const Outcome planted =
        dede2nuvok(folder, "migrate " + profile + " --report " + report.string(), password_variable());
    EXPECT_EQ(planted.status, 0) << planted.err;
    EXPECT_EQ(read_text((folder.path() / "precious.txt").string()), "keep me");
    EXPECT_FALSE(fs::is_symlink(report / "dede2nuvok-report.html"));
    EXPECT_NE(read_text((report / "dede2nuvok-report.html").string()).find("</html>"), std::string::npos);
    EXPECT_FALSE(fs::exists(report / ".dede2nuvok-report.html.part-Xy12Zw"));

    // Counted after the good run, so that the end of the test can tell whether the failed --fresh
    // run emptied the target.
    const std::string rows = target->value("SELECT count(*) FROM zq_content");
    std::ofstream(folder.path() / "a-file") << "x";
    // The path leads through a regular file, so no folder can be made there, whoever runs the
    // test. Permission bits would not do, as root ignores them.
    const std::string nowhere = (folder.path() / "a-file" / "report").string();
    struct Case {
        const char* name;
        std::string command, limit, says;
    };
    // The limit goes in front of the command as a piece of shell, hence its semicolon. Two blocks
    // of 512 bytes allow files of 1024 bytes, which is less than the report needs.
    const Case cases[] = {
        {"migrate into an unwritable folder", "migrate " + profile + " --fresh --report " + nowhere, "",
         "无法写入执行日志"},
        {"verify into an unwritable folder", "verify " + profile + " --report " + nowhere, "",
         "无法写入核对报告"},
        // dash counts ulimit -f in 512-byte blocks: the report does not fit.
        {"a report larger than the file-size limit", "verify " + profile + " --report " + report.string(),
         "ulimit -f 2;", "文件超过系统允许的大小"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the report of the run before, so that one found after the command can come from
        // the failing run alone. When there is none, remove just returns false.
        fs::remove(report / "dede2nuvok-report.html");
        const Outcome outcome = dede2nuvok(folder, c.command, c.limit + " " + password_variable());
        EXPECT_EQ(outcome.status, 1) << outcome.out;
        EXPECT_NE(outcome.err.find(c.says), std::string::npos) << outcome.err;
        EXPECT_FALSE(fs::exists(report / "dede2nuvok-report.html"));
        for (const auto& entry : fs::directory_iterator(report))
            EXPECT_EQ(entry.path().filename().string().find(".part-"), std::string::npos) << entry.path();
    }
    // The unwritable log stopped the --fresh run before it emptied anything.
    EXPECT_EQ(target->value("SELECT count(*) FROM zq_content"), rows);
}

// A wrong password, a closed port and a database that does not exist are
// each told with their own reason.
TEST(Dede2nuvokTest, AnUnreachableSourceIsToldWithItsReasonAndExitsWithOne) {
    // In each case a single thing is wrong: the password case keeps the right address, and the
    // other two keep the right password. The reason printed can then have one cause.
    RunFolder folder;
    DedeSite site;
    const auto target = make_target(site_profile::TargetKind::sqlite, folder, "nuvokcms");
    const std::string file = target->profile().file.string();
    const std::string host = test_env("DEDE_TEST_MYSQL_HOST");
    std::string unknown_database = sample_profile_text(site, file);
    // Replaces the first place where the site's database name occurs in the profile, so that place
    // must be the value of the database key.
    unknown_database.replace(unknown_database.find(site.name()), site.name().size(), "no_such_database");
    // The name also becomes the file name of the case's profile. In the expected texts, errors
    // 1045 and 1049 are answers of a server that was reached, while 2002 comes from the client
    // library when no connection is made.
    const struct {
        std::string name, profile, environment, said;
    } cases[] = {
        {"password", sample_profile_text(site, file), "DEDE2NUVOK_SOURCE_PASSWORD=wrong",
         "无法连接织梦数据库 " + host + ":" + site.port() + "，原因：用户名或密码错误（MySQL错误 1045："},
        {"port", sample_profile_text(site, file, "127.0.0.1", "1"), password_variable(),
         "无法连接织梦数据库 "
         "127.0.0.1:1，原因：无法连接到服务器（地址或端口错误，或服务器没有运行）（MySQL错误 2002："},
        {"database", unknown_database, password_variable(),
         "原因：数据库不存在（MySQL错误 1049：Unknown database 'no_such_database'）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string profile = write_profile(folder, c.name + ".toml", c.profile);
        const Outcome outcome = dede2nuvok(folder, "migrate " + profile, c.environment);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_NE(outcome.err.find(c.said), std::string::npos) << outcome.err;
        // The source must be reached before the target is touched, so the target still has no
        // categories after the failure.
        EXPECT_EQ(target->value("SELECT count(*) FROM zq_content_sort"), "0");
    }
}

// A target that is not a NuvokCMS database gets neither a log, a report nor
// a lock beside it, whatever the command, and --fresh does not ask first.
TEST(Dede2nuvokTest, ATargetThatIsNoNuvokcmsDatabaseGetsNothingBesideIt) {
    namespace fs = std::filesystem;
    RunFolder folder;
    DedeSite site;
    // The target gets a folder of its own, because the profile and other files of the test lie in
    // the outer one and would spoil the listing below. No --report is passed, so the default
    // place, beside the target, is the one under test.
    const fs::path beside = folder.path() / "beside";
    fs::create_directories(beside);
    const fs::path notes = beside / "notes.txt";
    std::ofstream(notes) << "not a database\n";
    const std::string profile = write_profile(folder, "site.toml", sample_profile_text(site, notes.string()));
    // The commands share the folder and it is not cleared between them, so a file left by one
    // would also show up in the rounds after it.
    for (const std::string& command :
         {"migrate " + profile + " --fresh", "verify " + profile, "urls " + profile, "rollback " + profile}) {
        SCOPED_TRACE(command);
        const Outcome outcome = dede2nuvok(folder, command, password_variable());
        EXPECT_EQ(outcome.status, 1);
        EXPECT_NE(outcome.err.find(notes.string() + " 不是NUVOKCMS数据库"), std::string::npos) << outcome.err;
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(beside)) names.push_back(entry.path().filename());
        // Compares the full listing, so an unexpected file of whatever name fails the test, and so
        // does the loss of notes.txt.
        EXPECT_EQ(names, std::vector<std::string>{"notes.txt"});
    }
}

}  // namespace
}  // namespace dede::testing
