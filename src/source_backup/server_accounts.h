#pragma once
// The private server's accounts for one run, made anew with new passwords at
// each start: the load's, which may make and fill the tables of the one
// database being loaded and nothing else (no FILE, SUPER, CREATE USER or
// GRANT: a statement that slipped past the reading still reaches no file and
// no other account), and the run's, which may only read them.

#include <optional>
#include <string>

namespace dede::backup_source {

struct Account {
    std::string user;
    std::string password;
};

struct ServerAccounts {
    Account load;
    Account read;
};

// Creates `database` when missing and both accounts, as root; nothing, with
// `error` set, when the server refuses.
[[nodiscard]] std::optional<ServerAccounts> make_accounts(const std::string& socket,
                                                          const std::string& database, std::string& error);

// After the load: its account is removed and the tables are written out.
[[nodiscard]] bool finish_load(const std::string& socket, const Account& load, std::string& error);

}  // namespace dede::backup_source
