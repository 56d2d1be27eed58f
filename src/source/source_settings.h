#pragma once
// The DedeCMS connection settings of the tab "DE数据库", read from the window
// at the start of every operation (and every id batch), never cached.

#include <string>
#include <string_view>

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
    // A Unix socket instead of host and port (a private server); empty: none.
    std::string socket;
    unsigned io_timeout_seconds = kIoTimeoutSeconds;
    // The site's time zone in seconds east of UTC (source/site_zone.h): read
    // from its sysconfig once when an operation starts; DedeCMS's own default until then.
    int zone_seconds = 8 * 3600;
};

SourceSettings read_source_settings(const Form& form);

// A port box: empty gives 0, the client library's default port; a whole
// number from 1 to 65535 (full-width digits and blanks around it allowed)
// gives that number; anything else gives kRefusedPort, which no connection
// is made with. Read as a plain number, "abc" would be 0: the default port,
// and whatever server listens there.
inline constexpr int kRefusedPort = -1;
int port_from_text(std::string_view text);

// What keeps settings from being used to connect.
enum class LoginProblem {
    none,
    port,      // kRefusedPort
    password,  // holds a NUL character, where the client library would cut it
};
LoginProblem login_problem(const SourceSettings& settings);

}  // namespace dede
