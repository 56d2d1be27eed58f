/*
 * Sets up the database and the two accounts a backup is read through, and opens connections to the
 * private server. make_accounts works as root over the socket: it creates the database, then one
 * account with the rights of a load and one that may only SELECT, each with a fresh random
 * password. Once the load is done, finish_load drops the first account, which leaves the reading
 * one. Both send their statements through run_all, which opens a root connection for each call.
 */
#include "source_backup/server_accounts.h"

#include <mysql.h>

#include <initializer_list>
#include <memory>
#include <random>

#include "source_backup/private_server.h"

namespace dede::backup_source {

namespace {

constexpr const char* kLoadUser = "dede2nuvok_load";
constexpr const char* kReadUser = "dede2nuvok_read";
// What a load does: DROP, CREATE and ALTER TABLE, INSERT, LOCK TABLES
// around the rows.
constexpr const char* kLoadRights = "SELECT, INSERT, CREATE, DROP, ALTER, INDEX, LOCK TABLES";

struct MysqlCloser {
    void operator()(MYSQL* mysql) const { mysql_close(mysql); }
};

// From the system's source of random numbers (/dev/urandom, rand_s).
std::string new_password() {
    std::random_device random;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    // Each digit carries 4 random bits, 144 in all. Hex digits need no escaping, so make_accounts
    // can put the password between quotes as it is.
    for (int k = 0; k < 36; ++k) text += kHex[random() & 0xF];
    return text;
}

std::string quoted_name(const std::string& name) {
    std::string out = "`";
    for (char c : name) out += c == '`' ? std::string("``") : std::string(1, c);
    return out + "`";
}

// A grant's database name matches _ and % as wildcards unless escaped.
std::string grant_name(const std::string& name) {
    // dede_cms becomes `dede\_cms`; unescaped, the grant would also cover a database named
    // dedeXcms. CREATE DATABASE takes the name literally and so uses quoted_name alone.
    std::string plain;
    for (char c : name) {
        if (c == '_' || c == '%' || c == '\\') plain += '\\';
        plain += c;
    }
    return quoted_name(plain);
}

bool run_all(const std::string& socket, std::initializer_list<std::string> statements, std::string& error) {
    const std::unique_ptr<MYSQL, MysqlCloser> root(connect_private(socket, "root", "", 0));
    if (!root) {
        error = "无法连接私有MariaDB服务器";
        return false;
    }
    // Stops at the first statement that fails, and those before it stay in effect. None of them
    // may return rows, as no result is fetched between two queries.
    for (const std::string& statement : statements) {
        if (mysql_real_query(root.get(), statement.data(), statement.size()) != 0) {
            error = mysql_error(root.get());
            return false;
        }
    }
    return true;
}

}  // namespace

// The caller owns the connection and must end it with mysql_close.
MYSQL* connect_private(const std::string& socket, const std::string& user, const std::string& password,
                       unsigned long flags) {
    MYSQL* mysql = mysql_init(nullptr);
    if (!mysql) return nullptr;
    const unsigned timeout = 2;
    mysql_optionsv(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    const unsigned protocol = MYSQL_PROTOCOL_SOCKET;
    mysql_optionsv(mysql, MYSQL_OPT_PROTOCOL, &protocol);
    const unsigned long packet = 1UL << 30;  // a dump's single statement may be large
    mysql_optionsv(mysql, MYSQL_OPT_MAX_ALLOWED_PACKET, &packet);
    // Every value given: the client library fills a missing one from the
    // environment (MYSQL_PWD, MYSQL_HOST, USER ...).
    if (mysql_real_connect(mysql, "localhost", user.c_str(), password.c_str(), nullptr, 0, socket.c_str(),
                           flags))
        return mysql;
    // A failed connect does not free the handle. The server's reason goes with it, so callers
    // learn only that there is no connection.
    mysql_close(mysql);
    return nullptr;
}

std::optional<ServerAccounts> make_accounts(const std::string& socket, const std::string& database,
                                            std::string& error) {
    ServerAccounts accounts{{kLoadUser, new_password()}, {kReadUser, new_password()}};
    if (accounts.load.password.empty() || accounts.read.password.empty()) {
        error = "无法生成随机密码";
        return std::nullopt;
    }
    const std::string on = " ON " + grant_name(database) + ".* TO ";
    const auto user = [](const Account& account) { return "'" + account.user + "'@'localhost'"; };
    // The order matters: an account must exist before its GRANT. OR REPLACE drops an account of
    // the same name that an earlier run left in the data folder, with its old password and rights,
    // so this can be run again on the same data.
    if (!run_all(socket,
                 {"CREATE DATABASE IF NOT EXISTS " + quoted_name(database) + " CHARACTER SET utf8mb4",
                  "CREATE OR REPLACE USER " + user(accounts.load) + " IDENTIFIED BY '" +
                      accounts.load.password + "'",
                  "GRANT " + std::string(kLoadRights) + on + user(accounts.load),
                  "CREATE OR REPLACE USER " + user(accounts.read) + " IDENTIFIED BY '" +
                      accounts.read.password + "'",
                  "GRANT SELECT" + on + user(accounts.read)},
                 error))
        return std::nullopt;
    return accounts;
}

// IF EXISTS lets this succeed when the account is already gone. FLUSH TABLES then makes the server
// close its open tables.
bool finish_load(const std::string& socket, const Account& load, std::string& error) {
    return run_all(socket, {"DROP USER IF EXISTS '" + load.user + "'@'localhost'", "FLUSH TABLES"}, error);
}

}  // namespace dede::backup_source
