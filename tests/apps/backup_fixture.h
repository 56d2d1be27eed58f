#pragma once
// The sample site's backups (DedeCMS's own backup folder, a .sql and a
// .sql.gz dump, made by scripts/sample-backup once per test program), a
// cache of each test's own, and the private servers a run leaves.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "common/time_text.h"
#include "program_run.h"
#include "site_run/site_fixture.h"

namespace dede::testing {

namespace fs = std::filesystem;

inline std::string now_text() { return standard_time_text(current_local_time()); }

// The sample site's backups, made once for all the tests here.
class BackupTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new RunFolder;
        const std::string command = std::string(SCRIPTS_DIR) + "/sample-backup " +
                                    test_env("DEDE_TEST_MYSQL_PORT") + " " +
                                    test_env("DEDE_TEST_MYSQL_PASSWORD") + " " +
                                    (folder_->path() / "backups").string() + " >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    static fs::path backup(const std::string& name) { return folder_->path() / "backups" / name; }

    // The cache of this test's own.
    std::string cache() const { return "XDG_CACHE_HOME=" + (run_.path() / "cache").string(); }
    fs::path cache_folder() const { return run_.path() / "cache" / "dede2nuvok" / "backups"; }

    // Migrates the backup at `path` into a new SQLite target named `name`.
    std::unique_ptr<NuvokTarget> migrate(const fs::path& path, const std::string& name, Outcome& outcome,
                                         const std::string& options = "") {
        auto target = make_target(site_profile::TargetKind::sqlite, run_, name);
        const std::string profile = write_profile(run_, name + ".toml",
                                                  "[source]\nbackup = \"" + path.string() + "\"\n" +
                                                      sample_profile_rest(target->profile().file.string()));
        outcome = dede2nuvok(run_, "migrate " + profile + " " + options, cache());
        return target;
    }

    static RunFolder* folder_;
    RunFolder run_;
};

inline RunFolder* BackupTest::folder_ = nullptr;

// The pids of the servers over a data folder under `folder`.
inline std::vector<pid_t> servers_under(const fs::path& folder) {
    std::vector<pid_t> pids;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string command = read_text((entry.path() / "cmdline").string());
        if (command.find("mariadbd") != std::string::npos &&
            command.find("--datadir=" + folder.string()) != std::string::npos)
            pids.push_back(std::stoi(name));
    }
    return pids;
}

// Waits a while for every server under `folder` to be gone.
inline bool no_server_left(const fs::path& folder) {
    for (int i = 0; i < 300; ++i) {
        if (servers_under(folder).empty()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

}  // namespace dede::testing
