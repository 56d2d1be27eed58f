#pragma once
// A NuvokCMS MySQL database of its own for one test, on the throwaway MariaDB
// of the test run (which keeps MariaDB's default, strict sql_mode), dropped
// afterwards.

#include <mysql.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/closed_port_failure.h"
#include "support/memory_form.h"

namespace dede::testing {

std::string test_env(const char* name);

class NuvokDatabase {
public:
    // An empty database; `port` picks another server of the test's own.
    explicit NuvokDatabase(std::string port = test_env("DEDE_TEST_MYSQL_PORT"));
    ~NuvokDatabase();
    NuvokDatabase(const NuvokDatabase&) = delete;
    NuvokDatabase& operator=(const NuvokDatabase&) = delete;

    // One statement; an error fails the test.
    void run(std::string_view sql);
    // The statements of a file of tests/fixtures/nuvokcms, separated by ";\n".
    void load(std::string_view fixture_file);
    // Every row of a SELECT, NULL read as "(null)".
    std::vector<std::vector<std::string>> rows(std::string_view select);
    // The first column of the first row ("" when there is none).
    std::string value(std::string_view select);

    const std::string& name() const { return name_; }
    const std::string& port() const { return port_; }

private:
    MYSQL* mysql_ = nullptr;
    std::string name_;
    std::string port_;
};

// A form as the dede_to_mysql window starts, with the connection boxes
// pointing at `db`, the four staging lists, the area code "cn" and the idle
// captions of the target buttons.
MemoryForm make_target_form(const NuvokDatabase& db);

// A port on 127.0.0.1 where nothing listens.
std::string unused_port();

// The memory form's log clock.
inline constexpr const char* kLogTime = "2022年10月25日9时5分3秒\r\n";

// The log's lines, newest first, without their times.
std::vector<std::string> log_lines(MemoryForm& form);

}  // namespace dede::testing
