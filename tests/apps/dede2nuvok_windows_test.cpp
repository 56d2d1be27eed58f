// dede2nuvok.exe, the Windows build (scripts/windows-build), run under Wine
// on the sample site: what it prints, a profile error, the migration into
// a SQLite file in a folder with Chinese characters and spaces, row for row
// what the Linux build writes, and the verification.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "common/time_text.h"
#include "common/version.h"
#include "program_run.h"
#include "site_run/site_fixture.h"

namespace dede::testing {
namespace {

namespace fs = std::filesystem;

// A Unix path as Windows programs under Wine name it (drive Z: is /).
std::string windows_path(const fs::path& path) { return "Z:" + path.string(); }

std::string quoted(const std::string& text) { return "'" + text + "'"; }

Outcome windows_dede2nuvok(const RunFolder& folder, const std::string& arguments,
                           const std::string& environment = "") {
    // No Mono or Gecko: the prefix is made without asking to download them.
    const std::string wine = "WINEPREFIX=" + std::string(WINE_PREFIX) +
                             " WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= " + environment;
    return run_program(folder, std::string("wine ") + DEDE2NUVOK_EXE, arguments, wine);
}

TEST(Dede2nuvokWindowsTest, PrintsItsVersionAndNamesAProfileErrorWithTheFileAndExitsWithTwo) {
    RunFolder folder;
    const Outcome version = windows_dede2nuvok(folder, "--version");
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_NE(version.out.find(kVersion), std::string::npos) << version.out;

    fs::create_directories(folder.path() / "中文 目录");
    const std::string profile =
        write_profile(folder, "中文 目录/错误 方案.toml", "[source]\ndatabase = \"d\"\nport = \"3306\"\n");
    const Outcome error = windows_dede2nuvok(folder, "verify " + quoted(windows_path(profile)));
    EXPECT_EQ(error.status, 2) << error.out;
    EXPECT_NE(error.err.find("错误 方案.toml:3: source.port"), std::string::npos) << error.err;
}

TEST(Dede2nuvokWindowsTest, MovesTheSampleSiteIntoAChinesePathAsTheLinuxBuildDoesAndVerifiesIt) {
    RunFolder folder;
    DedeSite site;
    const std::string run_start = standard_time_text(current_local_time());
    const auto on_linux = make_target(site_profile::TargetKind::sqlite, folder, "linux");
    const auto on_windows = make_target(site_profile::TargetKind::sqlite, folder, "windows");

    const std::string linux_profile =
        write_profile(folder, "linux.toml", sample_profile_text(site, on_linux->profile().file.string()));
    ASSERT_EQ(dede2nuvok(folder, "migrate " + linux_profile, password_variable()).status, 0);

    // The Windows run's target, profile and report all lie under a name
    // with Chinese characters and spaces.
    const fs::path chinese = folder.path() / "网站 迁移";
    fs::create_directories(chinese);
    const fs::path database = chinese / "新 站点.db";
    fs::copy_file(on_windows->profile().file, database);
    const std::string profile =
        write_profile(folder, "网站 迁移/方案 一.toml", sample_profile_text(site, windows_path(database)));
    const Outcome migrated =
        windows_dede2nuvok(folder, "migrate " + quoted(windows_path(profile)), password_variable());
    ASSERT_EQ(migrated.status, 0) << migrated.out << migrated.err;
    EXPECT_NE(migrated.out.find("网站 迁移"), std::string::npos) << migrated.out;
    EXPECT_TRUE(fs::exists(chinese / "dede2nuvok-report.html"));

    fs::copy_file(database, on_windows->profile().file, fs::copy_options::overwrite_existing);
    expect_same_tables(*on_linux, *on_windows, run_start);

    const Outcome verified =
        windows_dede2nuvok(folder, "verify " + quoted(windows_path(profile)), password_variable());
    EXPECT_EQ(verified.status, 0) << verified.out << verified.err;
    on_windows->run("DELETE FROM zq_content WHERE id = 1");
    fs::copy_file(on_windows->profile().file, database, fs::copy_options::overwrite_existing);
    const Outcome incomplete =
        windows_dede2nuvok(folder, "verify " + quoted(windows_path(profile)), password_variable());
    EXPECT_EQ(incomplete.status, 1);
    EXPECT_NE(incomplete.out.find("有 1 条应迁移的内容不在NUVOKCMS中"), std::string::npos) << incomplete.out;
}

}  // namespace
}  // namespace dede::testing
