#pragma once
// The DedeCMS connection settings of the tab "DE数据库", read from the window
// at the start of every operation (and every id batch), never cached.

#include <string>

namespace dede {

class Form;

// Seconds a connection waits for the server to answer a statement or to take
// its bytes before it gives up on the server. The longest silence of a sound
// run is the server working on one statement before it answers (a batch of
// 1,000 archive ids, one large INSERT); the transfer of large rows on a slow
// link does not count, since every packet that arrives starts the wait anew.
// Two minutes leave a wide margin over that and still free a window that a
// frozen server would hold for good.
inline constexpr unsigned kIoTimeoutSeconds = 120;

// kIoTimeoutSeconds, or the whole number of seconds in the environment
// variable DEDE2NUVOK_MYSQL_TIMEOUT (for a link slower still, and for tests).
unsigned io_timeout_seconds();

struct SourceSettings {
    std::string host;
    std::string account;
    std::string password;
    int port = 0;
    std::string table_prefix;
    std::string database;
    unsigned io_timeout_seconds = kIoTimeoutSeconds;
};

SourceSettings read_source_settings(const Form& form);

}  // namespace dede
