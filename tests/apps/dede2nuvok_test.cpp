// dede2nuvok as a user runs it: exit statuses, what it prints, the report
// and the dry run, on the sample site with a SQLite target.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>

#include "site_migration/site_fixture.h"

namespace dede::testing {
namespace {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

Outcome dede2nuvok(const RunFolder& folder, const std::string& arguments,
                   const std::string& environment = "") {
    const std::string out = (folder.path() / "out.txt").string(), err = (folder.path() / "err.txt").string();
    const int status =
        std::system((environment + " " + DEDE2NUVOK + " " + arguments + " >" + out + " 2>" + err).c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_text(out), read_text(err)};
}

std::string write_profile(const RunFolder& folder, const std::string& name, const std::string& text) {
    const auto path = folder.path() / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

// The sample site's profile, with the password left to the environment.
std::string sample_profile_text(const DedeSite& site, const std::string& target_file,
                                const std::string& host = "", const std::string& port = "") {
    return "[source]\nhost = \"" + (host.empty() ? test_env("DEDE_TEST_MYSQL_HOST") : host) +
           "\"\nport = " + (port.empty() ? site.port() : port) + "\nuser = \"" +
           test_env("DEDE_TEST_MYSQL_USER") + "\"\ndatabase = \"" + site.name() +
           "\"\n\n[target]\nkind = \"sqlite\"\nfile = \"" + target_file +
           "\"\n\n[[custom_model]]\ntable = \"dede_addoncase\"\nchannel = 17\ncategories = [9]\n"
           "fields = [{ field = \"story\", target = \"body\", position = 3 }, "
           "{ field = \"gallery\", target = \"pics\", position = 6 }]\n";
}

std::string password_variable() {
    return "DEDE2NUVOK_SOURCE_PASSWORD=" + test_env("DEDE_TEST_MYSQL_PASSWORD");
}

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
        EXPECT_NE(outcome.err.find(file + c.says), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.out, "");
        EXPECT_FALSE(std::filesystem::exists(target));
        EXPECT_FALSE(std::filesystem::exists(folder.path() / "dede2nuvok-report.html"));
    }
    EXPECT_EQ(dede2nuvok(folder, "").status, 2);
    EXPECT_EQ(dede2nuvok(folder, "migrate").status, 2);
    EXPECT_EQ(dede2nuvok(folder, "migrate a.toml --colour").status, 2);
    const Outcome version = dede2nuvok(folder, "--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(std::regex_match(version.out, std::regex("[0-9]+\\.[0-9]+\\.[0-9]+\n"))) << version.out;
    const Outcome example = dede2nuvok(folder, "profile");
    EXPECT_EQ(example.status, 0);
    EXPECT_NE(example.out.find("[[custom_model]]"), std::string::npos);
}

TEST(Dede2nuvokTest, MigratesTheSiteReportsAndExitsZeroThenAgainWritingNothing) {
    RunFolder folder;
    DedeSite site;
    const auto target = make_target(site_migration::TargetKind::sqlite, folder, "nuvokcms");
    const std::string profile =
        write_profile(folder, "site.toml", sample_profile_text(site, target->profile().file.string()));

    const Outcome dry = dede2nuvok(folder, "migrate " + profile + " --dry-run", password_variable());
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_NE(dry.out.find("文章：3 条"), std::string::npos) << dry.out;
    EXPECT_EQ(target->value("SELECT count(*) FROM zq_content_sort"), "0");

    const std::string report = (folder.path() / "report").string();
    const Outcome first =
        dede2nuvok(folder, "migrate " + profile + " --report " + report, password_variable());
    EXPECT_EQ(first.status, 0) << first.err;
    // Not a terminal: plain lines, one per step.
    EXPECT_NE(first.out.find("[2/10] 文章: 3/3 写入3 已存在0 失败0"), std::string::npos) << first.out;
    EXPECT_EQ(first.out.find('\r'), std::string::npos);
    EXPECT_NE(first.out.find("全部应迁移的内容都已迁移。\n核对报告：" + report + "/dede2nuvok-report.html"),
              std::string::npos)
        << first.out;
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "report" / "dede2nuvok-report.csv"));
    EXPECT_EQ(first.out.find(test_env("DEDE_TEST_MYSQL_PASSWORD")), std::string::npos);

    const Outcome second = dede2nuvok(folder, "migrate " + profile, password_variable());
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_NE(second.out.find("[2/10] 文章: 3/3 写入0 已存在3 失败0"), std::string::npos) << second.out;
    // Without --report, the report lies beside the SQLite file.
    EXPECT_TRUE(std::filesystem::exists(target->profile().file.parent_path() / "dede2nuvok-report.html"));

    const Outcome verify = dede2nuvok(folder, "verify " + profile, password_variable());
    EXPECT_EQ(verify.status, 0) << verify.err;

    // Items missing from the target: verify says so, exit 1.
    target->run("DELETE FROM zq_content WHERE id = 1");
    const Outcome incomplete = dede2nuvok(folder, "verify " + profile, password_variable());
    EXPECT_EQ(incomplete.status, 1);
    EXPECT_NE(incomplete.out.find("有 1 条应迁移的内容不在NUVOKCMS中"), std::string::npos) << incomplete.out;
}

TEST(Dede2nuvokTest, AnUnreachableSourceIsToldAndExitsWithOne) {
    RunFolder folder;
    DedeSite site;
    const auto target = make_target(site_migration::TargetKind::sqlite, folder, "nuvokcms");
    const std::string closed_port = "1";
    const std::string profile =
        write_profile(folder, "site.toml",
                      sample_profile_text(site, target->profile().file.string(), "127.0.0.1", closed_port));
    const Outcome outcome = dede2nuvok(folder, "migrate " + profile, password_variable());
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("无法连接织梦数据库 127.0.0.1:1"), std::string::npos) << outcome.err;
    EXPECT_EQ(target->value("SELECT count(*) FROM zq_content_sort"), "0");
}

}  // namespace
}  // namespace dede::testing
