#pragma once
// The DedeCMS connection settings of the tab "DE数据库", read from the window
// at the start of every operation (and every id batch), never cached.

#include <string>

namespace dede {

class Form;

struct SourceSettings {
    std::string host;
    std::string account;
    std::string password;
    int port = 0;
    std::string table_prefix;
    std::string database;
};

SourceSettings read_source_settings(const Form& form);

}  // namespace dede
