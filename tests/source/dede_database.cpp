/*
 * Gives a test its own database on the test server and a form whose connection boxes point at it.
 * The DedeDatabase constructor connects, creates and selects a uniquely named database and loads
 * schema.sql into it; the destructor drops it over the same connection. Missing environment
 * variables, unreadable files and a failed connection throw, while SQL errors in run are reported
 * as test failures and let the test go on.
 */
#include "source/dede_database.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "source/staging_layouts.h"

namespace dede::testing {

namespace {
std::string env(const char* name) {
    const char* value = std::getenv(name);
    // getenv gives null for an unset variable, and a std::string must not be built from null. A
    // variable that is set but empty passes.
    if (!value)
        throw std::runtime_error(std::string("the test server is not set up: ") + name + " is missing");
    return value;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string fixture_path(std::string_view file) {
    return env("DEDE_FIXTURES") + "/dedecms/" + std::string(file);
}
}  // namespace

DedeDatabase::DedeDatabase() {
    // The process id keeps test processes running side by side apart, and the counter separates
    // databases within one process: process 4711 makes dede_src_4711_0, then dede_src_4711_1.
    static std::atomic<int> counter{0};
    name_ = "dede_src_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    mysql_ = mysql_init(nullptr);
    const std::string host = env("DEDE_TEST_MYSQL_HOST"), user = env("DEDE_TEST_MYSQL_USER"),
                      password = env("DEDE_TEST_MYSQL_PASSWORD");
    const auto port = static_cast<unsigned>(std::stoi(env("DEDE_TEST_MYSQL_PORT")));
    // No database is named, as it does not exist yet. CLIENT_MULTI_STATEMENTS lets run send a
    // whole fixture file in one call; without it the server rejects text with several statements.
    if (!mysql_real_connect(mysql_, host.c_str(), user.c_str(), password.c_str(), nullptr, port, nullptr,
                            CLIENT_MULTI_STATEMENTS)) {
        throw std::runtime_error(std::string("test server unreachable: ") + mysql_error(mysql_));
    }
    // USE comes last so that the unqualified table names in the fixtures and in later run calls
    // resolve to this database.
    run("SET NAMES utf8mb4; CREATE DATABASE " + name_ + " CHARACTER SET utf8mb4; USE " + name_);
    load("schema.sql");
}

DedeDatabase::~DedeDatabase() {
    run("DROP DATABASE IF EXISTS " + name_);
    mysql_close(mysql_);
}

void DedeDatabase::run(std::string_view sql) {
    if (mysql_real_query(mysql_, sql.data(), sql.size()) != 0) {
        ADD_FAILURE() << "fixture SQL failed: " << mysql_error(mysql_);
        return;
    }
    // Each statement's result has to be fetched before the connection accepts another query.
    // Statements without rows, such as UPDATE, give a null result and are just stepped over.
    do {
        if (MYSQL_RES* result = mysql_store_result(mysql_)) mysql_free_result(result);
    } while (mysql_next_result(mysql_) == 0);
    // The loop ends both when no statement is left and when a later one fails, so only the error
    // number tells these apart. mysql_real_query reports only the first statement's error.
    if (mysql_errno(mysql_) != 0) ADD_FAILURE() << "fixture SQL failed: " << mysql_error(mysql_);
}

void DedeDatabase::load(std::string_view fixture_file) { run(read_file(fixture_path(fixture_file))); }

// Asks over the connection that is already open, so the question does not raise the count. The row
// holds the name and the value; -1 means that no row came back.
long DedeDatabase::connection_attempts() {
    const std::string sql = "SHOW GLOBAL STATUS LIKE 'Connections'";
    mysql_real_query(mysql_, sql.data(), sql.size());
    MYSQL_RES* result = mysql_store_result(mysql_);
    long count = -1;
    if (MYSQL_ROW row = result ? mysql_fetch_row(result) : nullptr) count = std::atol(row[1]);
    if (result) mysql_free_result(result);
    return count;
}

MemoryForm make_source_form(std::string_view database) {
    MemoryForm form;
    form.add_list(std::string(kContentList), content_list_columns());
    form.add_list(std::string(kCategoryList), category_list_columns());
    form.add_list(std::string(kLinkList), link_list_columns());
    form.add_list(std::string(kTagList), tag_list_columns());
    form.checks["选择框4"] = true;
    form.checks["选择框2"] = true;
    form.texts["编辑框8"] = env("DEDE_TEST_MYSQL_HOST");
    form.texts["编辑框9"] = env("DEDE_TEST_MYSQL_USER");
    form.texts["编辑框10"] = env("DEDE_TEST_MYSQL_PASSWORD");
    form.texts["编辑框13"] = env("DEDE_TEST_MYSQL_PORT");
    // The prefix has to match the table names in the fixtures, such as dede_archives.
    form.texts["编辑框11"] = "dede_";
    form.texts["编辑框12"] = std::string(database);
    form.texts["编辑框3"] = "body";
    form.texts["编辑框6"] = "3";
    for (auto [button, caption] : {std::pair{"按钮6", "查询文章"},
                                   {"按钮7", "查询图集"},
                                   {"按钮25", "查询软件"},
                                   {"按钮26", "查询商品"},
                                   {"按钮27", "查询单页"},
                                   {"按钮30", "查自定义模型"},
                                   {"按钮34", "查询文章tags"},
                                   {"按钮31", "查询友情链接"},
                                   {"按钮15", "排序"}}) {
        form.buttons[button] = {caption, true};
    }
    return form;
}

std::string closed_port() {
    FILE* pipe = popen(SCRIPTS_DIR "/free-port", "r");
    char buffer[32] = {};
    // A pipe that failed to open and a script that printed nothing both count as no port. The pipe
    // is closed before the throw below.
    const bool read = pipe && std::fgets(buffer, sizeof buffer, pipe);
    if (pipe) pclose(pipe);
    if (!read) throw std::runtime_error("free-port gave no port");
    // fgets keeps the line ending, which is stripped so that the port can go into a text box as it
    // is.
    std::string port(buffer);
    while (!port.empty() && (port.back() == '\n' || port.back() == '\r')) port.pop_back();
    return port;
}

}  // namespace dede::testing
