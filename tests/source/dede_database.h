#pragma once
// A DedeCMS database of its own for one test, on the throwaway MariaDB of
// the test run, made from our SQL fixtures and dropped afterwards.

#include <mysql.h>

#include <string>
#include <string_view>

#include "support/memory_form.h"

namespace dede::testing {

class DedeDatabase {
public:
    // Creates a fresh database holding the DedeCMS tables (prefix dede_).
    DedeDatabase();
    ~DedeDatabase();
    DedeDatabase(const DedeDatabase&) = delete;
    DedeDatabase& operator=(const DedeDatabase&) = delete;

    // Runs statements separated by ";" (fails the test on an error).
    void run(std::string_view sql);
    void load(std::string_view fixture_file);

    const std::string& name() const { return name_; }
    // The server's count of connection attempts so far.
    long connection_attempts();

private:
    MYSQL* mysql_ = nullptr;
    std::string name_;
};

// A form as the migrator window starts: the four staging lists, "追加"
// ticked, idle captions on the query buttons, the connection boxes pointing
// at the test server and `database`.
MemoryForm make_source_form(std::string_view database);

// A port on 127.0.0.1 where nothing listens.
std::string closed_port();

}  // namespace dede::testing
