// dede2nuvok.exe, the Windows build (scripts/windows-build), run under Wine
// on the sample site: what it prints, a profile error, the migration into
// a SQLite file in a folder with Chinese characters and spaces, row for row
// what the Linux build writes, and the verification; a second run refused
// while the first holds the target, Ctrl+C, and the report opened in the
// browser.

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <thread>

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

// No Mono or Gecko: the prefix is made without asking to download them.
std::string wine_environment() {
    return "WINEPREFIX=" + std::string(WINE_PREFIX) + " WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=";
}

Outcome windows_dede2nuvok(const RunFolder& folder, const std::string& arguments,
                           const std::string& environment = "") {
    return run_program(folder, std::string("wine ") + DEDE2NUVOK_EXE, arguments,
                       wine_environment() + " " + environment);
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

// A file's address as winebrowser gives it to the browser.
std::string file_address(const fs::path& path) {
    std::string address = "file://";
    for (const unsigned char c : path.string()) {
        if (std::isalnum(c) ||
            std::string_view("/._-~").find(static_cast<char>(c)) != std::string_view::npos) {
            address += static_cast<char>(c);
        } else {
            static constexpr char kHex[] = "0123456789ABCDEF";
            address += {'%', kHex[c >> 4], kHex[c & 15]};
        }
    }
    return address;
}

// The default browser, as a Windows desk has one: .html pages open with
// Wine's winebrowser (the prefix lacks the association without Gecko),
// which hands them to xdg-open, here a stand-in that writes down what it
// was given. Gives the environment that puts the stand-in first.
std::string browser_stand_in(const RunFolder& folder, const fs::path& opened) {
    EXPECT_EQ(
        std::system(
            (wine_environment() + " wine reg add 'HKCR\\.html' /ve /d htmlfile /f >/dev/null 2>&1").c_str()),
        0);
    const fs::path bin = folder.path() / "browser";
    fs::create_directories(bin);
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\necho \"$1\" >>'" << opened.string() << "'\n";
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    return "PATH=" + bin.string() + ":$PATH";
}

TEST(Dede2nuvokWindowsTest, ASecondRunIsRefusedWhileTheFirstWritesCtrlCStopsItAndOpenShowsTheReport) {
    RunFolder folder;
    DedeSite site;
    // Enough articles that the first run is still busy when the second comes.
    add_articles(site, 60000);
    const std::string run_start = standard_time_text(current_local_time());
    const auto on_linux = make_target(site_profile::TargetKind::sqlite, folder, "linux");
    const auto on_windows = make_target(site_profile::TargetKind::sqlite, folder, "windows");
    const std::string linux_profile =
        write_profile(folder, "linux.toml", sample_profile_text(site, on_linux->profile().file.string()));
    ASSERT_EQ(dede2nuvok(folder, "migrate " + linux_profile, password_variable()).status, 0);

    const fs::path chinese = folder.path() / "网站 迁移";
    fs::create_directories(chinese);
    const fs::path database = chinese / "新 站点.db";
    fs::copy_file(on_windows->profile().file, database);
    const std::string profile = quoted(windows_path(
        write_profile(folder, "网站 迁移/方案 一.toml", sample_profile_text(site, windows_path(database)))));
    const std::string wine =
        "env " + wine_environment() + " " + password_variable() + " wine " + std::string(DEDE2NUVOK_EXE);

    Outcome second;
    const Outcome first = run_until(
        "migrate " + profile, "] 分类",
        [&](pid_t child) {
            second = windows_dede2nuvok(folder, "migrate " + profile, password_variable());
            // Wine turns the signal into the console's Ctrl+C event.
            kill(child, SIGINT);
        },
        wine);
    EXPECT_EQ(second.status, 1) << second.out << second.err;
    EXPECT_NE(second.err.find("另一个迁移正在写入"), std::string::npos) << second.err;
    EXPECT_EQ(first.status, 1) << first.out;
    EXPECT_NE(first.out.find("已停止：已写入的数据都已保存，再次运行同一命令会从中断处继续"),
              std::string::npos)
        << first.out;
    EXPECT_NE(first.out.find("核对报告："), std::string::npos) << first.out;

    // The next run carries on, writes nothing twice, and opens its report.
    const fs::path opened = folder.path() / "opened.txt";
    const Outcome rest = windows_dede2nuvok(folder, "migrate " + profile + " --open",
                                            password_variable() + " " + browser_stand_in(folder, opened));
    EXPECT_EQ(rest.status, 0) << rest.out << rest.err;
    fs::copy_file(database, on_windows->profile().file, fs::copy_options::overwrite_existing);
    expect_same_tables(*on_linux, *on_windows, run_start);

    // The browser is started, not waited for.
    for (int waited = 0; waited < 100 && !fs::exists(opened); ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(read_text(opened.string()), file_address(chinese / "dede2nuvok-report.html") + "\n");
}

}  // namespace
}  // namespace dede::testing
