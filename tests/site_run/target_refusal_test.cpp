// Only a NuvokCMS database is written: another program's database, a file
// that is no database, a missing file or a device is refused, with its path
// and what it is, before anything (a lock, a table, a fresh start) is
// written; an empty file is a target that a fresh start fills.

#include <sqlite3.h>

#include <fstream>
#include <functional>

#include "common/execution_log.h"
#include "common/file_bytes.h"
#include "site_run/site_fixture.h"
#include "site_run/site_run.h"
#include "site_run/target_profile.h"
#include "site_verify/verification.h"
#include "sqlite_target/run_lock.h"

namespace dede::testing {
namespace {

using site_migration::RunOutcome;
using site_migration::RunResult;
using site_profile::SiteProfile;
using site_profile::TargetKind;

RunResult run(const SiteProfile& profile, bool fresh) {
    static const std::atomic<bool> kNoStop{false};
    ExecutionLog log;
    return site_migration::run_site_migration({profile, fresh, false}, kNoStop, {}, log);
}

void write_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

void sqlite_script(const std::filesystem::path& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

std::string bytes_of(const std::filesystem::path& path) {
    if (!std::filesystem::is_regular_file(path)) return {};
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class TargetRefusalTest : public ::testing::Test {
protected:
    RunFolder folder;
    DedeSite site;
    std::unique_ptr<NuvokTarget> nuvokcms = make_target(TargetKind::sqlite, folder, "nuvokcms");
};

TEST_F(TargetRefusalTest, AFileThatIsNoNuvokcmsDatabaseIsRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        const char* says;
    };
    const Case cases[] = {
        {"another program's database",
         [](const auto& path) { sqlite_script(path, "CREATE TABLE moz_places (id INTEGER, url TEXT);"); },
         "不是NUVOKCMS数据库：其中有其他程序的表（moz_places）"},
        {"a text file", [](const auto& path) { write_file(path, "网站备忘\nnot a database\n"); },
         "不是NUVOKCMS数据库：它不是SQLite数据库文件"},
        {"a missing file", [](const auto&) {}, "NUVOKCMS数据库文件不存在："},
        {"a folder", [](const auto& path) { std::filesystem::create_directory(path); }, "它是一个文件夹"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path file = folder.path() / (std::string(c.name) + ".db");
        c.make(file);
        const std::string before = bytes_of(file);
        SiteProfile profile = sample_profile(site, *nuvokcms);
        profile.target.file = file;
        for (bool fresh : {false, true}) {
            const RunResult refused = run(profile, fresh);
            EXPECT_EQ(refused.outcome, RunOutcome::refused);
            EXPECT_NE(refused.message.find(file.string()), std::string::npos) << refused.message;
            EXPECT_NE(refused.message.find(c.says), std::string::npos) << refused.message;
            EXPECT_NE(refused.message.find("未写入任何数据"), std::string::npos) << refused.message;
        }
        EXPECT_EQ(
            site_migration::target_refusal_before_open(profile.target).find(c.says) != std::string::npos,
            true);
        EXPECT_EQ(bytes_of(file), before);
        EXPECT_FALSE(std::filesystem::exists(sqlite_target::run_lock_file(file)));
    }
}

TEST_F(TargetRefusalTest, ADeviceIsNoDatabaseAndGetsNoLockBesideIt) {
    SiteProfile profile = sample_profile(site, *nuvokcms);
    profile.target.file = "/dev/full";
    const RunResult refused = run(profile, true);
    EXPECT_EQ(refused.outcome, RunOutcome::refused);
    EXPECT_EQ(refused.message,
              "/dev/full 不是NUVOKCMS数据库：它是一个设备，不是数据库文件。未写入任何数据。");
    EXPECT_FALSE(std::filesystem::exists("/dev/full.dede2nuvok-lock"));
}

TEST_F(TargetRefusalTest, AnEmptyFileIsFilledByAFreshStartOnly) {
    const std::filesystem::path file = folder.path() / "empty.db";
    write_file(file, "");
    SiteProfile profile = sample_profile(site, *nuvokcms);
    profile.target.file = file;
    EXPECT_EQ(site_migration::target_refusal_before_open(profile.target), "");
    const RunResult without = run(profile, false);
    EXPECT_EQ(without.outcome, RunOutcome::refused);
    EXPECT_EQ(without.reason, site_migration::RunReason::target_table_missing);
    // A fresh start makes every table the run writes but the labels' and the
    // extended fields' (NuvokCMS's own, which an empty file lacks): the rest
    // of the site goes in.
    for (const auto part : {step_kinds::Part::labels, step_kinds::Part::fields})
        std::erase(profile.options.parts, part);
    const RunResult fresh = run(profile, true);
    EXPECT_EQ(fresh.outcome, RunOutcome::completed) << fresh.message;
    EXPECT_EQ(fresh.written_by("links"), 3);
    EXPECT_EQ(fresh.written_by("settings"), 1);
    EXPECT_TRUE(site_verify::verify_site(profile).complete());
}

// The DedeCMS database itself, given as the target by mistake: its tables
// are not NuvokCMS's, and a fresh start does not add NuvokCMS's beside them.
TEST_F(TargetRefusalTest, AMysqlDatabaseOfAnotherProgramIsRefused) {
    SiteProfile profile = sample_profile(site, *nuvokcms);
    const auto mysql = make_target(TargetKind::mysql, folder, "unused");
    profile.target = mysql->profile();
    profile.target.login.database = site.name();
    for (bool fresh : {true, false}) {
        const RunResult refused = run(profile, fresh);
        EXPECT_EQ(refused.outcome, RunOutcome::refused);
        EXPECT_NE(refused.message.find("MySQL数据库 " + site.name()), std::string::npos) << refused.message;
        EXPECT_NE(refused.message.find("不是NUVOKCMS数据库：其中有其他程序的表（dede_"), std::string::npos)
            << refused.message;
    }
}

}  // namespace
}  // namespace dede::testing
