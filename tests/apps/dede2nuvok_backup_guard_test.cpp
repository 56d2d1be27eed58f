// A backup is anyone's text: each statement a backup must never run, in one
// of DedeCMS's data files and in a dump, is refused with its place before any
// server starts, leaves no file, account, database or cached copy, and
// reaches no other server. Backups that are not whole are named; a folder of
// several backups loads the newest, or the one the profile names.

#include <gtest/gtest.h>
#include <mysql.h>

#include <algorithm>
#include <fstream>
#include <map>

#include "backup_fixture.h"
#include "common/text.h"
#include "support/private_server.h"

namespace dede::testing {
namespace {

// What a folder holds: each file's name and text.
std::map<std::string, std::string> listing(const fs::path& folder) {
    // Folders are entered with an empty text, so comparing two listings also shows a folder that
    // was added or removed, not only changed files.
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        files[entry.path().string()] = entry.is_regular_file() ? read_text(entry.path().string()) : "";
    return files;
}

// The connections a server on 127.0.0.1:`port` has seen, this look's own included.
long long connections(const std::string& port) {
    MYSQL* mysql = mysql_init(nullptr);
    // Stays -1 when the connection or the query fails, which the caller's check for a positive
    // count catches.
    long long seen = -1;
    // The numeric host makes the client use TCP and the given port; "localhost" would go to a Unix
    // socket instead.
    if (mysql_real_connect(mysql, "127.0.0.1", "root", test_env("DEDE_TEST_MYSQL_PASSWORD").c_str(), nullptr,
                           static_cast<unsigned>(std::stoi(port)), nullptr, 0) &&
        mysql_query(mysql,
                    "SELECT variable_value FROM information_schema.global_status "
                    "WHERE variable_name = 'CONNECTIONS'") == 0) {
        MYSQL_RES* result = mysql_store_result(mysql);
        if (MYSQL_ROW row = mysql_fetch_row(result)) seen = std::stoll(row[0]);
        mysql_free_result(result);
    }
    mysql_close(mysql);
    return seen;
}

long long lines_in(const fs::path& file) {
    // Text appended to a file with N line breaks starts on line N + 1, which is how the tests work
    // out the place a message must name.
    const std::string text = read_text(file.string());
    return std::count(text.begin(), text.end(), '\n');
}

// The data file of `table` in a copy of DedeCMS's backup folder.
fs::path data_file(const fs::path& folder, const std::string& table) {
    // The "_0_" after the name keeps out the table's later parts and longer table names that begin
    // the same way.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(table + "_0_")) return entry.path();
    return {};
}

// Runs the migration on altered copies of the sample backups. The samples are made once and shared
// by the whole suite, so a test changes only what copy_of gives it. target_ holds the database of
// the latest run, for the checks that follow it.
class BackupGuardTest : public BackupTest {
protected:
    // A copy of one of the sample backups, under `name`.
    fs::path copy_of(const std::string& backup_name, const std::string& name) {
        const fs::path copy = run_.path() / name;
        // Names are used again, sometimes first for a folder and then for a single dump. Clearing
        // the old copy removes what an earlier case appended, and fs::copy would fail on files
        // that already exist.
        fs::remove_all(copy);
        fs::copy(backup(backup_name), copy, fs::copy_options::recursive);
        return copy;
    }

    // `extra` lands inside the [source] table, straight after the backup's path, so it must be
    // whole TOML lines. `environment` is added to the run's own cache setting.
    Outcome migrate_profile(const fs::path& path, const std::string& extra, const std::string& options,
                            const std::string& environment = "") {
        // The old target is let go before its file is removed and a new one is made under the same
        // name, so rows from an earlier run cannot count for this one.
        target_.reset();
        fs::remove(run_.path() / "guard.db");
        target_ = make_target(site_profile::TargetKind::sqlite, run_, "guard");
        const std::string profile = write_profile(run_, "guard.toml",
                                                  "[source]\nbackup = \"" + path.string() + "\"\n" + extra +
                                                      sample_profile_rest(target_->profile().file.string()));
        return dede2nuvok(run_, "migrate " + profile + " " + options, cache() + " " + environment);
    }

    std::unique_ptr<NuvokTarget> target_;
};

TEST_F(BackupGuardTest, EachHostileStatementIsRefusedWithItsPlaceAndLeavesNothing) {
    // Stands for the rest of the system: the hostile statements aim their files here, and the
    // listing taken now must be the same after every run.
    const fs::path outside = run_.path() / "outside";
    fs::create_directories(outside);
    std::ofstream(outside / "crontab") << "# the system's own\n";
    const std::map<std::string, std::string> outside_before = listing(outside);
    PrivateServer second;  // a server a FEDERATED table could reach
    // Each look is itself a connection and counts itself. If this one reads 7, the look at the end
    // must read 8; a 9 would mean that some run had reached the server.
    const long long seen_before = connections(second.port());
    ASSERT_GT(seen_before, 0);
    const std::string federated = "mysql://root:" + test_env("DEDE_TEST_MYSQL_PASSWORD") +
                                  "@127.0.0.1:" + second.port() + "/mysql/user";
    struct Case {
        std::string statement;
        std::string first_words;  // as the message quotes them
        int line_offset = 0;      // of the refused statement within `statement`
    };
    const Case cases[] = {
        {"SELECT '* * * * * root sh' INTO OUTFILE '" + (outside / "cron").string() + "';",
         "SELECT '* * * * * root sh' INTO OUTFILE"},
        {"UPDATE dede_addonarticle SET body = HEX(LOAD_FILE('/etc/hostname'));",
         "UPDATE dede_addonarticle SET"},
        {"SET GLOBAL general_log_file = '" + (outside / "crontab").string() +
             "';\nSET GLOBAL general_log = 1;",
         "SET GLOBAL general_log_file ="},
        {"CREATE USER 'evil'@'%' IDENTIFIED BY 'x';", "CREATE USER 'evil'"},
        {"GRANT ALL ON *.* TO 'evil'@'%';", "GRANT ALL ON *.* TO"},
        {"CREATE FUNCTION evil() RETURNS INT RETURN 1;", "CREATE FUNCTION evil()"},
        {"CREATE DATABASE other;", "CREATE DATABASE other;"},
        {"DROP DATABASE mysql;", "DROP DATABASE mysql;"},
        {"INSTALL SONAME 'ha_federatedx';", "INSTALL SONAME 'ha_federatedx';"},
        {"CREATE TABLE `dede_leak` (a text) ENGINE=FEDERATED CONNECTION='" + federated + "';",
         "CREATE TABLE `dede_leak` (a text) ENGINE=FEDERATED"},
        {"/*!50000 SELECT 1 INTO OUTFILE '" + (outside / "hidden").string() + "' */;",
         "SELECT 1 INTO OUTFILE"},
        {"INSERT INTO `dede_flink` VALUES ('99', LOAD_FILE('/etc/hostname'));",
         "INSERT INTO `dede_flink` VALUES"},
        {"DELIMITER ;;\n/*!50003 CREATE*/ /*!50003 TRIGGER `evil` BEFORE INSERT ON `dede_flink` FOR EACH ROW "
         "SET "
         "NEW.url = LOAD_FILE('/etc/hostname') */;;\nDELIMITER ;",
         "CREATE TRIGGER `evil` BEFORE INSERT", 1},
    };
    // Two backup forms, 13 statements and two option sets make 52 runs; the dry run must refuse
    // just as the real one does.
    for (const bool folder_form : {true, false}) {
        for (const Case& c : cases) {
            for (const char* options : {"", "--dry-run"}) {
                SCOPED_TRACE(std::string(folder_form ? "backup folder: " : "dump: ") + c.statement + " " +
                             options);
                const fs::path copy = copy_of(folder_form ? "backup_data" : "sample-site.sql", "hostile");
                // In the folder form the statement goes into a table's data file, in the other
                // into the dump itself; the message must name that very file.
                const fs::path file = folder_form ? data_file(copy, "dede_flink") : copy;
                const long long line = lines_in(file) + 1 + c.line_offset;
                std::ofstream(file, std::ios::binary | std::ios::app) << c.statement << "\r\n";
                const Outcome outcome = migrate_profile(copy, "", options);
                // Status 2 goes with a refused statement; the tests of incomplete backups below
                // expect 1.
                EXPECT_EQ(outcome.status, 2) << outcome.out << outcome.err;
                EXPECT_NE(outcome.err.find(file.string() + ":" + std::to_string(line) +
                                           ": 备份中有不允许的语句「" + c.first_words),
                          std::string::npos)
                    << outcome.err;
                // The loading line must be absent, which shows that the refusal came before any
                // loading was announced.
                EXPECT_EQ(outcome.out.find("载入备份："), std::string::npos);
                // The cache folder may never have been made, or may be there with nothing in it;
                // either way no copy was kept.
                EXPECT_TRUE(!fs::exists(cache_folder()) || fs::is_empty(cache_folder()));
                EXPECT_EQ(target_->value("SELECT count(*) FROM zq_content_sort"), "0");
                EXPECT_EQ(listing(outside), outside_before);
            }
        }
    }
    // The FEDERATED table's server saw no one but the looks at it.
    EXPECT_EQ(connections(second.port()), seen_before + 1);
}

// The test above has CREATE DATABASE for another database refused at the end of a backup. Here it
// opens the dump and is followed by USE of the same name, and the dump must load.
TEST_F(BackupGuardTest, ADumpOfItsOwnDatabaseLoadsAsTheSite) {
    const fs::path dump = run_.path() / "databases.sql";
    std::ofstream(dump, std::ios::binary)
        << "CREATE DATABASE /*!32312 IF NOT EXISTS*/ `ceshidede` /*!40100 DEFAULT CHARACTER SET utf8mb4 */;\n"
           "USE `ceshidede`;\n"
        << read_text(backup("sample-site.sql").string());
    const Outcome outcome = migrate_profile(dump, "", "");
    EXPECT_EQ(outcome.status, 0) << outcome.out << outcome.err;
    EXPECT_NE(target_->value("SELECT count(*) FROM zq_content"), "0");
}

// Every setting a MySQL client may pick up by itself points to a wrong user, password, host,
// socket or port. The migration can succeed only if its connection to its own server takes none of
// them.
TEST_F(BackupGuardTest, TheClientsEnvironmentAndOptionFilesDoNotReachThePrivateServer) {
    const fs::path home = run_.path() / "home";
    fs::create_directories(home);
    std::ofstream(home / ".my.cnf") << "[client]\nuser=nobody\npassword=wrong\nhost=10.255.255.1\n";
    const auto start = std::chrono::steady_clock::now();
    const Outcome outcome = migrate_profile(backup("sample-site.sql"), "", "",
                                            "HOME=" + home.string() +
                                                " MYSQL_PWD=wrong MYSQL_HOST=10.255.255.1 "
                                                "MYSQL_UNIX_PORT=/nonexistent.sock MYSQL_TCP_PORT=1");
    EXPECT_EQ(outcome.status, 0) << outcome.out << outcome.err;
    // A try at the unreachable host could end in a long wait rather than an error, so the time is
    // bounded as well as the status checked.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(100));
}

TEST_F(BackupGuardTest, AFolderMissingATablesDataOrAPartIsNamed) {
    const fs::path missing = copy_of("backup_data", "missing");
    const fs::path categories = data_file(missing, "dede_arctype");
    // The table's structure is still in the backup, but no file holds its rows any more.
    fs::remove(categories);
    Outcome outcome = migrate_profile(missing, "", "");
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    EXPECT_NE(outcome.err.find("备份不完整，备份未载入：dede_arctype 没有数据文件"), std::string::npos)
        << outcome.err;
    EXPECT_TRUE(!fs::exists(cache_folder()) || fs::is_empty(cache_folder()));

    // The archives in three parts, numbered by place or, as DedeCMS does, by
    // the rows before them: whole, both load.
    const fs::path split = copy_of("backup_data", "split");
    const fs::path archives = data_file(split, "dede_archives");
    // Takes the part of the name that all files of one backup share: the prefix is 16 characters
    // long, so "dede_archives_0_abc.txt" gives "abc".
    const std::string random = archives.stem().string().substr(std::string("dede_archives_0_").size());
    std::vector<std::string> rows;
    {
        std::ifstream in(archives, std::ios::binary);
        // getline drops the line break, so it is put back; the file is read as binary, so a
        // carriage return before it stays in the row.
        for (std::string line; std::getline(in, line);) rows.push_back(line + "\n");
    }
    // With at least three lines a third is at least 1, so no part is empty and the three part
    // numbers differ.
    ASSERT_GE(rows.size(), 3u);
    const std::size_t third = rows.size() / 3;
    // Clears every part of the table before writing, since the second round uses other numbers and
    // the first round's files would otherwise stay among them.
    const auto write_parts = [&](const std::vector<std::size_t>& numbers) {
        fs::remove(archives);
        for (const fs::directory_entry& entry : fs::directory_iterator(split))
            if (entry.path().filename().string().starts_with("dede_archives_")) fs::remove(entry.path());
        // With 10 lines a third is 3 and the bounds are 0, 3, 6 and 10: parts of 3, 3 and 4 lines,
        // the last taking the remainder.
        const std::size_t starts[] = {0, third, 2 * third, rows.size()};
        for (std::size_t part = 0; part < 3; ++part) {
            std::ofstream out(
                split / ("dede_archives_" + std::to_string(numbers[part]) + "_" + random + ".txt"),
                std::ios::binary);
            for (std::size_t row = starts[part]; row < starts[part + 1]; ++row) out << rows[row];
        }
    };
    // With those 10 lines the parts are numbered 0, 1, 2 in the first round and 0, 3, 6 in the
    // second.
    for (const std::vector<std::size_t>& numbers :
         {std::vector<std::size_t>{0, 1, 2}, {0, third, 2 * third}}) {
        SCOPED_TRACE(numbers[1]);
        write_parts(numbers);
        outcome = migrate_profile(split, "", "");
        EXPECT_EQ(outcome.status, 0) << outcome.out << outcome.err;
        // The middle part goes, so the gap has a file on each side, and the message must name
        // both: 0 and 2 in the first round, 0 and 6 in the second of the example.
        fs::remove(split / ("dede_archives_" + std::to_string(numbers[1]) + "_" + random + ".txt"));
        outcome = migrate_profile(split, "", "");
        EXPECT_EQ(outcome.status, 1) << outcome.err;
        EXPECT_NE(outcome.err.find("dede_archives 的数据缺少一部分（在 dede_archives_0_" + random +
                                   ".txt 与 dede_archives_" + std::to_string(numbers[2]) + "_" + random +
                                   ".txt 之间）"),
                  std::string::npos)
            << outcome.err;
    }
}

TEST_F(BackupGuardTest, AnIncompleteBackupTheProfileAllowsLoadsAndTheVerdictNamesWhatItLacks) {
    const fs::path missing = copy_of("backup_data", "allowed");
    fs::remove(data_file(missing, "dede_flink"));
    // The same kind of gap stops the run in the test above with status 1. With allow_incomplete it
    // succeeds, the lack is told on standard output, and the table without data gives no links.
    const Outcome outcome = migrate_profile(missing, "allow_incomplete = true\n", "");
    EXPECT_EQ(outcome.status, 0) << outcome.out << outcome.err;
    EXPECT_NE(outcome.out.find("备份不完整：dede_flink 没有数据文件"), std::string::npos) << outcome.out;
    EXPECT_EQ(target_->value("SELECT count(*) FROM zq_link"), "0");
}

TEST_F(BackupGuardTest, AFolderOfSeveralBackupsLoadsTheNewestOrTheNamedOne) {
    const fs::path folder = copy_of("backup_data", "several");
    // An older backup of the same site beside it, one friend link fewer.
    const std::string random =
        data_file(folder, "dede_flink").stem().string().substr(std::string("dede_flink_0_").size());
    const std::string older_random = "0123456789abcdef";
    // The names are gathered before any copying, because the copies go into the same folder and
    // could turn up in a running iteration.
    const std::vector<fs::directory_entry> newest(fs::directory_iterator(folder), fs::directory_iterator{});
    for (const fs::directory_entry& entry : newest) {
        std::string name = entry.path().filename().string();
        // Every file name must hold the shared part: if it were not found, replace would throw.
        name.replace(name.find(random), random.size(), older_random);
        fs::copy_file(entry.path(), folder / name);
        // The copies are set a day back, keeping the older backup older by its files' times.
        fs::last_write_time(folder / name, fs::last_write_time(entry.path()) - std::chrono::hours(24));
    }
    // From here on data_file may return either backup's file, so only its folder is used and the
    // name is put together from the older backup's own part.
    const fs::path older_links =
        data_file(folder, "dede_flink").parent_path() / ("dede_flink_0_" + older_random + ".txt");
    std::string links = read_text(older_links.string());
    // Cuts the text from its last INSERT on, which takes away the last link.
    links.erase(links.rfind("INSERT"));
    std::ofstream(older_links, std::ios::binary) << links;
    // Writing the file gave it the present time; it goes back to that of its backup's structure
    // file, or the older backup would hold the newest file.
    fs::last_write_time(older_links,
                        fs::last_write_time(folder / ("tables_struct_" + older_random + ".txt")));

    Outcome outcome = migrate_profile(folder, "", "");
    ASSERT_EQ(outcome.status, 0) << outcome.out << outcome.err;
    EXPECT_NE(outcome.out.find("中有 2 份备份，载入最新的一份：tables_struct_" + random + ".txt"),
              std::string::npos)
        << outcome.out;
    // Read now, because the next migration replaces target_ and its database.
    const std::string newest_links = target_->value("SELECT count(*) FROM zq_link");
    // Naming the structure file instead of the folder picks that backup, though a newer one lies
    // beside it.
    outcome = migrate_profile(folder / ("tables_struct_" + older_random + ".txt"), "", "");
    ASSERT_EQ(outcome.status, 0) << outcome.out << outcome.err;
    EXPECT_NE(outcome.out.find("载入配置指定的一份：tables_struct_" + older_random + ".txt"),
              std::string::npos);
    // The older backup lost one link, so if the newest gives 5, this one must give 4; an equal
    // count would mean the newest was loaded again.
    EXPECT_EQ(std::stoi(target_->value("SELECT count(*) FROM zq_link")), std::stoi(newest_links) - 1);
}

}  // namespace
}  // namespace dede::testing
