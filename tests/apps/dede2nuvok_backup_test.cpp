// dede2nuvok reading the sample site from its backups (DedeCMS's own backup
// folder, a .sql and a .sql.gz dump, made by scripts/sample-backup) through
// its private server: the same tables as from the live server, GBK text
// intact, the cache, bad backups, and no server left behind.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "backup_fixture.h"
#include "common/text.h"

namespace dede::testing {
namespace {

TEST_F(BackupTest, EachBackupGivesTheSameTablesAsTheLiveServer) {
    const std::string run_start = now_text();
    DedeSite site;
    const auto live = make_target(site_profile::TargetKind::sqlite, run_, "live");
    const Outcome from_live =
        dede2nuvok(run_,
                   "migrate " + write_profile(run_, "live.toml",
                                              sample_profile_text(site, live->profile().file.string())),
                   password_variable());
    ASSERT_EQ(from_live.status, 0) << from_live.err;
    for (const char* name : {"backup_data", "sample-site.sql", "sample-site.sql.gz"}) {
        SCOPED_TRACE(name);
        Outcome outcome;
        const auto target = migrate(backup(name), name, outcome);
        EXPECT_EQ(outcome.status, 0) << outcome.out << outcome.err;
        EXPECT_NE(outcome.out.find("载入备份："), std::string::npos) << outcome.out;
        EXPECT_NE(outcome.out.find("（100%）"), std::string::npos) << outcome.out;
        expect_same_tables(*live, *target, run_start);
    }
    EXPECT_TRUE(servers_under(cache_folder()).empty());
}

TEST_F(BackupTest, AGbkEditionBackupLosesNoCharacter) {
    const std::string run_start = now_text();
    Outcome outcome;
    // The UTF-8 edition is the reference. Its own content is checked first, since two runs that
    // lost the same character would still compare equal.
    const auto utf8 = migrate(backup("gbk-utf8/backup_data"), "utf8", outcome);
    ASSERT_EQ(outcome.status, 0) << outcome.out << outcome.err;
    // 乗 and 嘰 end in a backslash byte in GBK.
    EXPECT_EQ(utf8->value("SELECT count(*) FROM zq_content WHERE title LIKE '%嘰%'"), "1");
    for (const char* name : {"gbk/backup_data", "gbk/sample-site.sql"}) {
        SCOPED_TRACE(name);
        const auto gbk = migrate(backup(name), "gbk", outcome);
        EXPECT_EQ(outcome.status, 0) << outcome.out << outcome.err;
        expect_same_tables(*utf8, *gbk, run_start);
        // Both rounds use the target name "gbk", so the file is removed to let the next one start
        // from nothing.
        fs::remove(gbk->profile().file);
    }
}

TEST_F(BackupTest, ASecondRunUsesTheCacheAndReloadLoadsAgain) {
    Outcome outcome;
    // Only the cache that this run leaves matters, so the returned target is dropped.
    migrate(backup("sample-site.sql.gz"), "first", outcome);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // One entry after one backup. The same count at the end shows that --reload replaces the entry
    // instead of adding a second.
    ASSERT_EQ(std::distance(fs::directory_iterator(cache_folder()), fs::directory_iterator()), 1);
    const auto second = migrate(backup("sample-site.sql.gz"), "second", outcome);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // The second run must stay silent about loading and name the cache instead; the query after it
    // shows that the cached data still gives a usable migration.
    EXPECT_EQ(outcome.out.find("载入备份："), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("使用已载入的备份（缓存）：" + cache_folder().string()), std::string::npos)
        << outcome.out;
    EXPECT_EQ(second->value("SELECT count(*) FROM zq_content WHERE id = 1"), "1");
    migrate(backup("sample-site.sql.gz"), "third", outcome, "--reload");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("载入备份："), std::string::npos) << outcome.out;
    EXPECT_EQ(std::distance(fs::directory_iterator(cache_folder()), fs::directory_iterator()), 1);
}

TEST_F(BackupTest, BadBackupsAreToldAndLeaveNothingInTheCache) {
    const std::string dump = read_text(backup("sample-site.sql").string());
    // Cut inside the last INSERT's values.
    const std::size_t last_insert = dump.rfind("INSERT INTO");
    const fs::path cut = run_.path() / "cut.sql";
    std::ofstream(cut, std::ios::binary) << dump.substr(0, last_insert + 40);
    const auto line = std::count(dump.begin(), dump.begin() + static_cast<long>(last_insert), '\n') + 1;
    const fs::path prose = run_.path() / "notes.sql";
    std::ofstream(prose, std::ios::binary) << "这不是SQL，只是一段说明。\n";
    const fs::path binary = run_.path() / "picture.sql";
    std::ofstream(binary, std::ios::binary) << std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    struct Case {
        const char* name;
        fs::path path;
        int status;
        std::string says;
        std::string environment;
    };
    const Case cases[] = {
        {"truncated", cut, 1, cut.string() + ":" + std::to_string(line) + ": ", ""},
        {"not SQL", prose, 2, prose.string(), ""},
        {"binary", binary, 2, binary.string() + "：不是SQL文本", ""},
        {"missing", run_.path() / "nowhere.sql", 2, "找不到备份文件或目录", ""},
        {"a folder of other files", run_.path(), 2, "不是织梦的数据备份目录", ""},
        {"no mariadbd", backup("sample-site.sql"), 1, "mariadb-server-core",
         "DEDE2NUVOK_SERVER_PATH=/nonexistent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto target = make_target(site_profile::TargetKind::sqlite, run_, "bad");
        const std::string profile = write_profile(run_, "bad.toml",
                                                  "[source]\nbackup = \"" + c.path.string() + "\"\n" +
                                                      sample_profile_rest(target->profile().file.string()));
        const Outcome outcome = dede2nuvok(run_, "migrate " + profile, cache() + " " + c.environment);
        EXPECT_EQ(outcome.status, c.status) << outcome.err;
        EXPECT_NE(outcome.err.find(c.says), std::string::npos) << outcome.err;
        EXPECT_EQ(target->value("SELECT count(*) FROM zq_content_sort"), "0");
        EXPECT_TRUE(!fs::exists(cache_folder()) || fs::is_empty(cache_folder()));
        target.reset();
        fs::remove(run_.path() / "bad.db");
    }
    // A good backup under another prefix than the profile's: the message names it.
    auto target = make_target(site_profile::TargetKind::sqlite, run_, "bad");
    const std::string profile =
        write_profile(run_, "other.toml",
                      "[source]\nbackup = \"" + backup("sample-site.sql").string() +
                          "\"\nprefix = \"my_\"\n" + sample_profile_rest(target->profile().file.string()));
    const Outcome other = dede2nuvok(run_, "migrate " + profile, cache());
    EXPECT_EQ(other.status, 2);
    EXPECT_NE(other.err.find("没有表前缀为 my_ 的织梦数据表；表前缀 dede_ 下有"), std::string::npos)
        << other.err;
    EXPECT_EQ(target->value("SELECT count(*) FROM zq_content_sort"), "0");
}

// A small disk of its own for the cache: a tmpfs, unmounted at the end.
class SmallDisk {
public:
    SmallDisk(const fs::path& at, const std::string& size) : at_(at) {
        fs::create_directories(at_);
        // Mounting needs the rights for it. The result is kept so that the test can stop when it
        // failed and the destructor unmounts only what was mounted.
        mounted_ = std::system(("mount -t tmpfs -o size=" + size + " tmpfs " + at_.string()).c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) std::system(("umount " + at_.string()).c_str());
    }
    bool mounted() const { return mounted_; }

private:
    fs::path at_;
    bool mounted_ = false;
};

TEST_F(BackupTest, ADiskThatFillsDuringTheLoadIsNamedAndLeftAsItWas) {
    // Room for the empty server (its InnoDB files take about 130 MB) and a
    // little more: the dump's 60 MB of rows do not fit. MyISAM, as DedeCMS's
    // tables: its writes wait for space rather than fail.
    const fs::path disk = run_.path() / "small";
    const SmallDisk small(disk, "150m");
    ASSERT_TRUE(small.mounted());
    const fs::path dump = run_.path() / "rows.sql";
    {
        std::ofstream out(dump, std::ios::binary);
        out << "CREATE TABLE dede_rows (id int PRIMARY KEY AUTO_INCREMENT, body mediumtext) ENGINE=MyISAM;\n";
        const std::string body(2000, 'x');
        for (int statement = 0; statement < 60; ++statement) {
            out << "INSERT INTO dede_rows (body) VALUES ";
            for (int row = 0; row < 500; ++row) out << (row ? ",('" : "('") << body << "')";
            out << ";\n";
        }
    }
    auto target = make_target(site_profile::TargetKind::sqlite, run_, "full");
    const std::string profile = write_profile(run_, "full.toml",
                                              "[source]\nbackup = \"" + dump.string() + "\"\n" +
                                                  sample_profile_rest(target->profile().file.string()));
    const Outcome outcome =
        dede2nuvok(run_, "migrate " + profile, "XDG_CACHE_HOME=" + (disk / "cache").string());
    EXPECT_EQ(outcome.status, 1) << outcome.out << outcome.err;
    // Whether a progress line came before the disk filled depends on the
    // server's pace; the disk is named either way.
    EXPECT_NE(outcome.err.find("磁盘已满：缓存目录 " + (disk / "cache" / "dede2nuvok" / "backups").string() +
                               " 所在的磁盘 " + disk.string() + "（tmpfs，tmpfs）没有空间了"),
              std::string::npos)
        << outcome.err;
    // Nothing half loaded is kept, no server waits on, the disk is free again.
    EXPECT_TRUE(fs::is_empty(disk / "cache" / "dede2nuvok" / "backups"));
    EXPECT_TRUE(no_server_left(disk));
    EXPECT_EQ(target->value("SELECT count(*) FROM zq_content_sort"), "0");
}

TEST_F(BackupTest, NoServerOutlivesAKilledRunDuringTheLoadOrTheMigration) {
    // A backup that takes a while to load and to migrate.
    DedeSite site;
    add_articles(site, 30000);
    const fs::path big = run_.path() / "big.sql";
    ASSERT_EQ(std::system(("MYSQL_PWD=" + test_env("DEDE_TEST_MYSQL_PASSWORD") +
                           " mariadb-dump --no-defaults -h127.0.0.1 -P" + site.port() + " -uroot " +
                           site.name() + " >" + big.string())
                              .c_str()),
              0);
    auto target = make_target(site_profile::TargetKind::sqlite, run_, "killed");
    const std::string profile = write_profile(run_, "big.toml",
                                              "[source]\nbackup = \"" + big.string() + "\"\n" +
                                                  sample_profile_rest(target->profile().file.string()));
    setenv("XDG_CACHE_HOME", (run_.path() / "cache").c_str(), 1);
    // During the load: as soon as the server runs.
    std::thread killer;
    const Outcome during_load = run_until("migrate " + profile, "", [&](pid_t child) {
        killer = std::thread([this, child] {
            for (int i = 0; i < 600 && servers_under(cache_folder()).empty(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            kill(child, SIGKILL);
        });
    });
    killer.join();
    EXPECT_EQ(during_load.status, -1) << during_load.out;
    EXPECT_TRUE(no_server_left(cache_folder()));
    // During the run: once the categories are written.
    const Outcome during_run =
        run_until("migrate " + profile, "] 分类", [](pid_t child) { kill(child, SIGKILL); });
    EXPECT_EQ(during_run.status, -1) << during_run.out;
    EXPECT_TRUE(no_server_left(cache_folder()));
    unsetenv("XDG_CACHE_HOME");
    // A killed run's folder (socket, logs) lies under the cache, and the next
    // start removes it: the second run removed the first's.
    const fs::path runs = cache_folder().parent_path() / "run";
    EXPECT_EQ(std::distance(fs::directory_iterator(runs), fs::directory_iterator()), 1);
    Outcome next;
    migrate(backup("sample-site.sql"), "next", next);
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_TRUE(fs::is_empty(runs));
}

}  // namespace
}  // namespace dede::testing
