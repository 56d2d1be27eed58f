// One whole migration of the sample DedeCMS site through the scripted mode of
// both programs: dede_to_mysql into a NuvokCMS MySQL database and
// dede_to_sqlite into a NuvokCMS SQLite file must leave the same rows, but for
// clock times, detail-URL names (the MySQL rewrite names items by id), values
// cut to a narrower MySQL column (each told in the log) and characters
// outside the Basic Multilingual Plane, which a utf8 column stores as "?".

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "common/time_text.h"
#include "mysql_target/nuvok_database.h"
#include "mysql_target/table_statements.h"
#include "support/by_hand_migration.h"
#include "support/nuvok_shows.h"

namespace dede::testing {
namespace {

TEST(EndToEndTest, MysqlMigrationLeavesTheRowsOfTheSqliteMigration) {
    const std::string run_start = standard_time_text(current_local_time());
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("mysql_e2e_" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);

    NuvokDatabase nuvok;
    nuvok.run(mysql_target::create_written_tables().front());
    // The DedeCMS sample site, loaded by the MariaDB client as the sample-site script does.
    const std::string dede = nuvok.name() + "_dede";
    nuvok.run("CREATE DATABASE " + dede + " CHARACTER SET utf8mb4");
    const std::string fixtures = test_env("DEDE_FIXTURES") + "/dedecms/";
    ASSERT_EQ(std::system(("cat " + fixtures + "schema.sql " + fixtures +
                           "sample_site.sql | mariadb --no-defaults --default-character-set=utf8mb4 -h" +
                           test_env("DEDE_TEST_MYSQL_HOST") + " -P" + test_env("DEDE_TEST_MYSQL_PORT") +
                           " -u" + test_env("DEDE_TEST_MYSQL_USER") + " -p" +
                           test_env("DEDE_TEST_MYSQL_PASSWORD") + " " + dede)
                              .c_str()),
              0);

    const std::string sqlite_file = dir + "/nuvokcms.db";
    ASSERT_EQ(
        std::system(
            (std::string(SCRIPTS_DIR) + "/sample-nuvokcms-sqlite " + sqlite_file + " >/dev/null").c_str()),
        0);
    const ByHandSource source{test_env("DEDE_TEST_MYSQL_HOST"), test_env("DEDE_TEST_MYSQL_PORT"),
                              test_env("DEDE_TEST_MYSQL_USER"), test_env("DEDE_TEST_MYSQL_PASSWORD"), dede};
    const ByHandTarget sqlite = sqlite_by_hand(sqlite_file);
    const ByHandTarget mysql =
        mysql_by_hand(test_env("DEDE_TEST_MYSQL_HOST"), nuvok.port(), test_env("DEDE_TEST_MYSQL_USER"),
                      test_env("DEDE_TEST_MYSQL_PASSWORD"), nuvok.name());
    run_program(DEDE_TO_SQLITE, migration_script(source, sqlite, dir + "/sqlite.log"), dir);
    const std::string out =
        run_program(DEDE_TO_MYSQL, migration_script(source, mysql, dir + "/mysql.log"), dir);
    const std::string log = read_text(dir + "/mysql.log");
    EXPECT_NE(out.find("message: 重置成功\nmessage: 重置成功\n"), std::string::npos) << out;
    EXPECT_EQ(log.find("失败"), std::string::npos) << log;

    for (const NuvokTable& table : kNuvokTables) {
        SCOPED_TRACE(table.name);
        const std::string select =
            std::string("SELECT ") + table.columns + " FROM " + table.name + " ORDER BY id";
        const Rows expected = sqlite_rows(sqlite_file, select);
        const Rows written = nuvok.rows(select);
        ASSERT_EQ(written.size(), expected.size());
        EXPECT_FALSE(written.empty());
        for (std::size_t row = 0; row < written.size(); ++row) {
            ASSERT_EQ(written[row].size(), expected[row].size());
            for (std::size_t column = 0; column < written[row].size(); ++column) {
                // Both targets hold the stored form; MySQL keeps four-byte
                // characters as references, which NuvokCMS shows as the characters.
                const std::string value = nuvok_shows(written[row][column]);
                const std::string whole = nuvok_shows(expected[row][column]);
                if (is_clock_time(value, run_start) && is_clock_time(whole, run_start)) continue;
                if (value == whole) continue;
                // A value cut to its column is told by a line of its own.
                EXPECT_TRUE(!value.empty() && whole.starts_with(value) &&
                            log.find("请手工核对") != std::string::npos)
                    << "row " << row << " column " << column << ": " << value << " / " << whole;
            }
        }
    }
    // Every listed item got a name built from its id.
    EXPECT_EQ(nuvok.value("SELECT COUNT(*) FROM zq_content WHERE filename NOT LIKE CONCAT('%/', id)"), "0");
    nuvok.run("DROP DATABASE " + dede);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace dede::testing
