/*
 * Sets up and tears down the databases and files that the whole-site run tests work on, and reads
 * their rows back as text for comparison. MariaDB is reached through its command-line client: SQL
 * goes in by file and rows are parsed from tab-separated output. A SQLite target is made by a
 * script and changed through the sqlite3 library. Databases on the server and temporary files get
 * names unique to the process, and the destructors of the site, the MySQL target and the run
 * folder remove them. A profile holds names and logins, not ownership, so its site and target must
 * outlive the runs.
 */
#include "site_run/site_fixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "mysql_target/table_statements.h"
#include "support/by_hand_migration.h"

namespace dede::testing {

std::string test_env(const char* name) {
    if (const char* value = std::getenv(name)) return value;
    throw std::runtime_error(std::string("no test server: ") + name + " is not set");
}

namespace {
int g_counter = 0;
// The process id keeps parallel test processes apart and the counter keeps names apart within one:
// a third call, with stem "sql" in process 4120, gives sql_4120_3.
std::string unique_name(const std::string& stem) {
    return stem + "_" + std::to_string(getpid()) + "_" + std::to_string(++g_counter);
}
std::string fixture(const std::string& relative) {
    return read_text(test_env("DEDE_FIXTURES") + "/" + relative);
}
}  // namespace

RunFolder::RunFolder() : path_(std::filesystem::temp_directory_path() / unique_name("site_run")) {
    std::filesystem::create_directories(path_);
}
// A SQLite target's file lies in this folder too, so the folder must outlive the target.
RunFolder::~RunFolder() { std::filesystem::remove_all(path_); }

bool mariadb_client(const std::string& port, const std::string& database, const std::string& sql) {
    const std::string file = std::filesystem::temp_directory_path() / (unique_name("sql") + ".sql");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the client opens it.
    std::ofstream(file, std::ios::binary) << sql;
    // An empty database name leaves only a blank here, so the client starts without a default
    // database, as CREATE and DROP DATABASE need. Output and errors are dropped; the caller learns
    // success from the exit status alone.
    const std::string command =
        "mariadb --no-defaults --default-character-set=utf8mb4 -h" + test_env("DEDE_TEST_MYSQL_HOST") +
        " -P" + port + " -u" + test_env("DEDE_TEST_MYSQL_USER") + " -p" +
        test_env("DEDE_TEST_MYSQL_PASSWORD") + " " + database + " <" + file + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    std::filesystem::remove(file);
    return status == 0;
}

Rows mariadb_rows(const std::string& port, const std::string& database, const std::string& select) {
    const std::string out = std::filesystem::temp_directory_path() / (unique_name("rows") + ".tsv");
    // -N leaves out the column names. -B separates cells with tabs and prints a tab or newline
    // inside a value as an escape, so splitting on the real characters below cannot cut a value in
    // two.
    const std::string command =
        "mariadb --no-defaults --default-character-set=utf8mb4 -N -B -h" + test_env("DEDE_TEST_MYSQL_HOST") +
        " -P" + port + " -u" + test_env("DEDE_TEST_MYSQL_USER") + " -p" +
        test_env("DEDE_TEST_MYSQL_PASSWORD") + " " + database + " -e \"" + select + "\" >" + out;
    // A failed client is recorded as a test failure, yet the function goes on and returns whatever
    // rows were printed.
    EXPECT_EQ(std::system(command.c_str()), 0) << select;
    const std::string text = read_text(out);
    std::filesystem::remove(out);
    Rows rows;
    std::size_t start = 0;
    // The text "1\t0\n2\t11\n" becomes {{"1","0"},{"2","11"}}. The newline at the end adds no row,
    // since start then equals the size, and empty output gives no rows at all.
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        auto& row = rows.emplace_back();
        std::size_t cell = 0;
        while (true) {
            const std::size_t tab = line.find('\t', cell);
            // For the last cell tab is npos; the huge count that results is cut by substr to the
            // end of the line.
            row.push_back(line.substr(cell, tab - cell));
            if (tab == std::string::npos) break;
            cell = tab + 1;
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return rows;
}

DedeSite::DedeSite(const std::string& fixture_file, std::string port)
    : name_(unique_name("dede_site")), port_(std::move(port)) {
    // Throwing here stops the test at once when there is no database to load; the destructor does
    // not run for an object whose constructor threw.
    if (!mariadb_client(port_, "", "CREATE DATABASE " + name_ + " CHARACTER SET utf8mb4"))
        throw std::runtime_error("cannot reach the server on port " + port_);
    // The schema comes first because the fixture's rows need its tables. A failed load is recorded
    // by run() and does not throw.
    run(fixture("dedecms/schema.sql") + "\n" + fixture("dedecms/" + fixture_file));
}
DedeSite::~DedeSite() { mariadb_client(port_, "", "DROP DATABASE IF EXISTS " + name_); }
void DedeSite::run(const std::string& sql) const { EXPECT_TRUE(mariadb_client(port_, name_, sql)) << sql; }
Rows DedeSite::rows(const std::string& select) const { return mariadb_rows(port_, name_, select); }

void add_articles(const DedeSite& site, int count) {
    // MariaDB's sequence engine offers seq_1_to_N as a table of the numbers 1 to N, so a count of
    // 30 gives ids 1001 to 1030. The article and its body row must share the id.
    const std::string sequence = "seq_1_to_" + std::to_string(count);
    site.run(
        "INSERT INTO dede_archives (id, typeid, channel, click, title, shorttitle, litpic, pubdate, "
        "senddate, "
        "keywords, voteid, description, filename) SELECT 1000 + seq, 2, 1, 0, CONCAT('第', seq, '篇'), '', "
        "'', "
        "1704416400, 1704416400, '', 0, '', '' FROM " +
        sequence +
        ";INSERT INTO dede_addonarticle (aid, typeid, body) SELECT 1000 + seq, 2, REPEAT('正文', 200) FROM " +
        sequence);
}

std::string NuvokTarget::value(const std::string& select) const {
    const Rows all = rows(select);
    // No row and an empty first cell both come back as an empty string, so a caller that must tell
    // them apart should use rows().
    return all.empty() || all.front().empty() ? std::string() : all.front().front();
}

namespace {

class SqliteTarget : public NuvokTarget {
public:
    explicit SqliteTarget(std::filesystem::path file) : file_(std::move(file)) {
        EXPECT_EQ(std::system(
                      (std::string(SCRIPTS_DIR) + "/sample-nuvokcms-sqlite " + file_.string() + " >/dev/null")
                          .c_str()),
                  0);
    }
    site_profile::TargetProfile profile() const override {
        site_profile::TargetProfile target;
        target.kind = site_profile::TargetKind::sqlite;
        target.file = file_;
        return target;
    }
    Rows rows(const std::string& select) const override { return sqlite_rows(file_.string(), select); }
    void run(const std::string& sql) const override {
        sqlite3* db = nullptr;
        char* error = nullptr;
        // Without the CREATE flag, a missing file is not quietly replaced by a new, empty
        // database.
        sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
            ADD_FAILURE() << sql << ": " << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }
    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
};

class MysqlTarget : public NuvokTarget {
public:
    MysqlTarget() : name_(unique_name("nuvok_site")) {
        mariadb_client(port(), "", "CREATE DATABASE " + name_ + " CHARACTER SET utf8mb4");
        std::string tables = std::string(mysql_target::create_category_table()) + ";\n" +
                             std::string(mysql_target::create_content_table()) + ";\n";
        for (std::string_view table : mysql_target::create_written_tables())
            tables += std::string(table) + ";\n";
        // The CREATE TABLE statements stand before the fixtures in one client call, so the fixture
        // SQL finds its tables. name_ is already set, as run() requires.
        run(tables + fixture("nuvokcms/zq_site.sql") + fixture("nuvokcms/zq_member_group.sql") + "\n" +
            fixture("nuvokcms/zq_extras_mysql.sql"));
    }
    ~MysqlTarget() override { mariadb_client(port(), "", "DROP DATABASE IF EXISTS " + name_); }
    site_profile::TargetProfile profile() const override {
        site_profile::TargetProfile target;
        target.kind = site_profile::TargetKind::mysql;
        target.login = {test_env("DEDE_TEST_MYSQL_HOST"), std::stoi(port()), test_env("DEDE_TEST_MYSQL_USER"),
                        test_env("DEDE_TEST_MYSQL_PASSWORD"), name_};
        return target;
    }
    Rows rows(const std::string& select) const override { return mariadb_rows(port(), name_, select); }
    void run(const std::string& sql) const override {
        EXPECT_TRUE(mariadb_client(port(), name_, sql)) << sql;
    }

private:
    static std::string port() { return test_env("DEDE_TEST_MYSQL_PORT"); }
    std::string name_;
};

}  // namespace

// For SQLite the name becomes the file name, so two targets in one folder need different names.
// The MySQL target ignores both folder and name, having a unique database name of its own.
std::unique_ptr<NuvokTarget> make_target(site_profile::TargetKind kind, const RunFolder& folder,
                                         const std::string& name) {
    if (kind == site_profile::TargetKind::sqlite)
        return std::make_unique<SqliteTarget>(folder.path() / (name + ".db"));
    return std::make_unique<MysqlTarget>();
}

site_profile::SiteProfile sample_profile(const DedeSite& site, const NuvokTarget& target) {
    site_profile::SiteProfile profile;
    profile.source.login = {test_env("DEDE_TEST_MYSQL_HOST"), std::stoi(site.port()),
                            test_env("DEDE_TEST_MYSQL_USER"), test_env("DEDE_TEST_MYSQL_PASSWORD"),
                            site.name()};
    profile.target = target.profile();
    profile.custom_models.push_back(
        {"dede_addoncase", "17", "9", {{"story", "body", "3"}, {"gallery", "pics", "6"}}});
    return profile;
}

Rows table_rows(const NuvokTarget& target, const char* table, const char* columns) {
    return target.rows(std::string("SELECT ") + columns + " FROM " + table + " ORDER BY id");
}

void expect_same_tables(const NuvokTarget& expected, const NuvokTarget& actual,
                        const std::string& run_start) {
    for (const NuvokTable& table : kNuvokTables) {
        SCOPED_TRACE(table.name);
        const Rows want = table_rows(expected, table.name, table.columns);
        const Rows got = table_rows(actual, table.name, table.columns);
        // The loops below index both sides by the size of got, so unequal sizes must end the
        // comparison here. ASSERT_EQ returns from this function only, leaving later tables
        // unchecked and the calling test running.
        ASSERT_EQ(got.size(), want.size());
        // Two empty tables would otherwise pass as equal.
        EXPECT_FALSE(got.empty());
        for (std::size_t row = 0; row < got.size(); ++row) {
            ASSERT_EQ(got[row].size(), want[row].size());
            for (std::size_t column = 0; column < got[row].size(); ++column) {
                // A cell is skipped only when both sides pass the clock test; if one does not, the
                // values are compared as usual. For this run_start has to be taken before either
                // target is filled.
                if (is_clock_time(got[row][column], run_start) && is_clock_time(want[row][column], run_start))
                    continue;
                EXPECT_EQ(got[row][column], want[row][column]) << "row " << row << " column " << column;
            }
        }
    }
}

}  // namespace dede::testing
