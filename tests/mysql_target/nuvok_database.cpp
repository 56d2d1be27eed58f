/*
 * Gives a test its own database on a running MySQL server, with helpers to fill it, read it back
 * as text and aim the migration at it. The constructor connects, creates the database and selects
 * it, and the destructor drops it again over the same connection. Fixture loading and reading both
 * go through run(), so a refused statement marks the test as failed but does not stop it, while a
 * missing setting or an unreachable server throws. The form built here carries the same server,
 * port and database name, and its log is cut back into single lines for comparison.
 */
#include "mysql_target/nuvok_database.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "common/execution_log.h"
#include "source/staging_layouts.h"

namespace dede::testing {

std::string test_env(const char* name) {
    if (const char* value = std::getenv(name)) return value;
    throw std::runtime_error(std::string("no test server: ") + name + " is not set");
}

NuvokDatabase::NuvokDatabase(std::string port) : port_(std::move(port)) {
    // The process id keeps test programs running side by side apart, the counter the databases
    // within one program: process 4711 makes nuvok_4711_1, then nuvok_4711_2.
    static int databases = 0;
    name_ = "nuvok_" + std::to_string(getpid()) + "_" + std::to_string(++databases);
    mysql_ = mysql_init(nullptr);
    // No database is named here, because it does not exist until the CREATE below. The character
    // set is requested only after the connection stands, and a failure of either throws.
    if (!mysql_real_connect(mysql_, test_env("DEDE_TEST_MYSQL_HOST").c_str(),
                            test_env("DEDE_TEST_MYSQL_USER").c_str(),
                            test_env("DEDE_TEST_MYSQL_PASSWORD").c_str(), nullptr,
                            static_cast<unsigned>(std::stoi(port_)), nullptr, 0) ||
        mysql_set_character_set(mysql_, "utf8mb4") != 0) {
        throw std::runtime_error(std::string("cannot reach the test server: ") + mysql_error(mysql_));
    }
    run("CREATE DATABASE " + name_);
    run("USE " + name_);
}

NuvokDatabase::~NuvokDatabase() {
    // Quietly: a test may have stopped a server of its own meanwhile.
    const std::string drop = "DROP DATABASE IF EXISTS " + name_;
    mysql_real_query(mysql_, drop.data(), drop.size());
    mysql_close(mysql_);
}

void NuvokDatabase::run(std::string_view sql) {
    // The length is passed along, so the text needs no closing NUL. The caller goes on after a
    // failure and must cope with an empty result.
    if (mysql_real_query(mysql_, sql.data(), sql.size()) != 0)
        ADD_FAILURE() << "test SQL refused: " << mysql_error(mysql_) << "\n" << sql;
}

void NuvokDatabase::load(std::string_view fixture_file) {
    std::ifstream in(test_env("DEDE_FIXTURES") + "/nuvokcms/" + std::string(fixture_file), std::ios::binary);
    if (!in) throw std::runtime_error("missing fixture " + std::string(fixture_file));
    const std::string sql{std::istreambuf_iterator<char>(in), {}};
    // For "A;\nB" the first cut ends at 1 and the next starts at 3; then nothing is found, the end
    // is held to the size 4, and start becomes 6, which ends the loop. A ";\n" inside a quoted
    // value would be cut as well, so fixtures must not hold one.
    for (std::size_t start = 0, end; start < sql.size(); start = end + 2) {
        end = std::min(sql.find(";\n", start), sql.size());
        const std::string statement = sql.substr(start, end - start);
        // The server refuses an empty statement, so blank pieces, such as trailing line breaks,
        // are skipped.
        if (statement.find_first_not_of(" \n") != std::string::npos) run(statement);
    }
}

std::vector<std::vector<std::string>> NuvokDatabase::rows(std::string_view select) {
    std::vector<std::vector<std::string>> rows;
    run(select);
    MYSQL_RES* result = mysql_store_result(mysql_);
    // Null follows a refused statement or one that yields no result set; both read as no rows.
    if (!result) return rows;
    const unsigned columns = mysql_num_fields(result);
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
        // The lengths belong to the row just fetched and keep cells with NUL bytes whole.
        const unsigned long* lengths = mysql_fetch_lengths(result);
        auto& cells = rows.emplace_back();
        for (unsigned i = 0; i < columns; ++i)
            cells.push_back(row[i] ? std::string(row[i], lengths[i]) : std::string("(null)"));
    }
    mysql_free_result(result);
    return rows;
}

std::string NuvokDatabase::value(std::string_view select) {
    const auto all = rows(select);
    return all.empty() || all.front().empty() ? std::string() : all.front().front();
}

MemoryForm make_target_form(const NuvokDatabase& db) {
    MemoryForm form;
    form.add_list(std::string(kContentList), content_list_columns());
    form.add_list(std::string(kCategoryList), category_list_columns());
    form.add_list(std::string(kLinkList), link_list_columns());
    form.add_list(std::string(kTagList), tag_list_columns());
    form.texts = {{"编辑框19", test_env("DEDE_TEST_MYSQL_HOST")},
                  {"编辑框20", test_env("DEDE_TEST_MYSQL_USER")},
                  {"编辑框21", test_env("DEDE_TEST_MYSQL_PASSWORD")},
                  {"编辑框22", db.name()},
                  {"编辑框24", db.port()},
                  {"编辑框16", "cn"},
                  {"编辑框1", "年/月日/id"}};
    form.buttons = {{"按钮17", {"导入NUVOKCMS MYSQL", true}},
                    {"按钮29", {"单页信息导入NUVOKCMS MYSQL", true}},
                    {"按钮36", {"更新tags到NUVOKCMS MYSQL", true}},
                    {"按钮33", {"导入友情链接到NUVOKCMS MYSQL", true}},
                    {"按钮4", {"查询nuvokcms mysql需要改URL的文章", true}},
                    {"按钮2", {"url更新到nuvokcms mysql", true}}};
    return form;
}

std::string unused_port() {
    FILE* script = popen(SCRIPTS_DIR "/free-port", "r");
    if (!script) throw std::runtime_error("cannot run free-port");
    char line[16] = {};
    const bool got = std::fgets(line, sizeof line, script) != nullptr;
    pclose(script);
    if (!got) throw std::runtime_error("free-port found no port");
    // Reading the number and writing it again drops the line break: "45123\n" becomes "45123".
    return std::to_string(std::atoi(line));
}

std::vector<std::string> log_lines(MemoryForm& form) {
    std::vector<std::string> lines;
    const std::string& text = form.log().text();
    // The memory form's clock stands still, so this same tail closes each entry and can serve as
    // the separator. Text after the last tail is not returned.
    const std::string tail = std::string("执行时间：") + kLogTime;
    for (std::size_t start = 0, end; (end = text.find(tail, start)) != std::string::npos;
         start = end + tail.size())
        lines.push_back(text.substr(start, end - start));
    return lines;
}

}  // namespace dede::testing
