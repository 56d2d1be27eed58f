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

namespace dede::testing {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// The target side of each program: its buttons and how it finds its target.
struct Target {
    std::map<std::string, std::string> buttons;
    std::string settings;
};

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The typical migration, as the README tells it, with the DedeCMS ids kept.
std::string migration_script(const std::string& dede_database, const Target& target,
                             const std::string& log_file) {
    auto button = [&](const char* step) { return target.buttons.at(step); };
    auto channel = [&](const char* ids, const char* query) {
        return std::string("click ") + ids + "\ncopy 编辑框18 编辑框14\ncopy 编辑框18 编辑框15\nclick " +
               query + "\nclick " + button("import") + "\n";
    };
    return "set 编辑框8 " + test_env("DEDE_TEST_MYSQL_HOST") + "\nset 编辑框13 " +
           test_env("DEDE_TEST_MYSQL_PORT") + "\nset 编辑框9 " + test_env("DEDE_TEST_MYSQL_USER") +
           "\nset 编辑框10 " + test_env("DEDE_TEST_MYSQL_PASSWORD") + "\nset 编辑框12 " + dede_database +
           "\n" + target.settings + "click " + button("reset categories") + "\nclick " +
           button("reset content") + "\nclick 按钮11\nclick " + button("create categories") +
           "\ncheck 选择框4 off\ncheck 选择框3 on\n" + channel("按钮13", "按钮6") +
           channel("按钮14", "按钮7") + channel("按钮23", "按钮25") + channel("按钮24", "按钮26") +
           "set 编辑框27 17\nset 编辑框23 9\nset 编辑框25 dede_addoncase\nset 编辑框26 story\n"
           "set 编辑框4 gallery\nset 编辑框5 pics\nset 编辑框17 6\nset 编辑框14 9\nset 编辑框15 9\nclick "
           "按钮30\n"
           "click " +
           button("import") + "\nclick 按钮27\nclick " + button("single pages") + "\nclick 按钮34\nclick " +
           button("tags") + "\nclick 按钮31\nclick " + button("links") +
           "\nclick 按钮16\ncopy 编辑框18 编辑框2\nclick " + button("url query") + "\nclick " +
           button("url rewrite") + "\nclick 按钮22\nsave 执行记录 " + log_file + "\n";
}

// Runs a program on a script; its standard output.
std::string run_program(const std::string& program, const std::string& script, const std::string& dir) {
    const std::string script_file = dir + "/script.txt", out_file = dir + "/out.txt";
    std::ofstream(script_file, std::ios::binary) << script;
    const int status =
        std::system((program + " --script " + script_file + " >" + out_file + " 2>&1").c_str());
    const std::string out = read_text(out_file);
    EXPECT_EQ(status, 0) << program << "\n" << out;
    return out;
}

Rows sqlite_rows(const std::string& file, const std::string& select) {
    Rows rows;
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, select.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            auto& row = rows.emplace_back();
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
                row.emplace_back(text ? text : "(null)");
            }
        }
    } else {
        ADD_FAILURE() << "SQLite: " << sqlite3_errmsg(db) << "\n" << select;
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

// What a utf8 column keeps of a text: each 4-byte character becomes "?".
std::string as_utf8_column(const std::string& text) {
    std::string kept;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        kept += length == 4 ? std::string("?") : text.substr(i, length);
        i += length;
    }
    return kept;
}

// A time of the run itself, which no two runs share.
bool is_clock_time(const std::string& value, const std::string& run_start) {
    return value.size() == 19 && value[4] == '-' && value[13] == ':' && value >= run_start;
}

struct Table {
    const char* name;
    const char* columns;
};
const Table kTables[] = {
    {"zq_content_sort",
     "acode, mcode, pcode, scode, name, listtpl, contenttpl, status, outlink, subname, ico, pic, title, "
     "keywords, "
     "description, filename, sorting, create_user, update_user, create_time, update_time, gtype, gid, gnote"},
    {"zq_content",
     "id, acode, scode, subscode, title, titlecolor, subtitle, author, source, outlink, date, ico, pics, "
     "content, "
     "tags, enclosure, keywords, description, sorting, status, istop, isrecommend, isheadline, visits, "
     "likes, "
     "oppose, create_user, update_user, create_time, update_time, gtype, gid, gnote"},
    {"zq_link", "acode, gid, name, link, logo, sorting, create_user, update_user, create_time, update_time"},
};

TEST(EndToEndTest, MysqlMigrationLeavesTheRowsOfTheSqliteMigration) {
    const std::string run_start = standard_time_text(current_local_time());
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("mysql_e2e_" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);

    NuvokDatabase nuvok;
    nuvok.load("zq_link_mysql.sql");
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
    const Target sqlite{{{"reset categories", "按钮9"},
                         {"reset content", "按钮10"},
                         {"create categories", "按钮12"},
                         {"import", "按钮8"},
                         {"single pages", "按钮28"},
                         {"tags", "按钮35"},
                         {"links", "按钮32"},
                         {"url query", "按钮3"},
                         {"url rewrite", "按钮1"}},
                        "set 编辑框7 " + sqlite_file + "\n"};
    const Target mysql{{{"reset categories", "按钮18"},
                        {"reset content", "按钮19"},
                        {"create categories", "按钮20"},
                        {"import", "按钮17"},
                        {"single pages", "按钮29"},
                        {"tags", "按钮36"},
                        {"links", "按钮33"},
                        {"url query", "按钮4"},
                        {"url rewrite", "按钮2"}},
                       "set 编辑框19 " + test_env("DEDE_TEST_MYSQL_HOST") + "\nset 编辑框24 " + nuvok.port() +
                           "\nset 编辑框20 " + test_env("DEDE_TEST_MYSQL_USER") + "\nset 编辑框21 " +
                           test_env("DEDE_TEST_MYSQL_PASSWORD") + "\nset 编辑框22 " + nuvok.name() + "\n"};
    run_program(DEDE_TO_SQLITE, migration_script(dede, sqlite, dir + "/sqlite.log"), dir);
    const std::string out =
        run_program(DEDE_TO_MYSQL, migration_script(dede, mysql, dir + "/mysql.log"), dir);
    const std::string log = read_text(dir + "/mysql.log");
    EXPECT_NE(out.find("message: 重置成功\nmessage: 重置成功\n"), std::string::npos) << out;
    EXPECT_EQ(log.find("失败"), std::string::npos) << log;

    for (const Table& table : kTables) {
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
                const std::string& value = written[row][column];
                const std::string whole = as_utf8_column(expected[row][column]);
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
