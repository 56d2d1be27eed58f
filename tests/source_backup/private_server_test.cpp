// The private server a backup loads into, checked while it runs: not root,
// no file, plugin or other server within its reach, and a load account that
// can do nothing but fill the one database, so that a statement that
// slipped past the reading still does no harm. The FEDERATED attempt aims at
// a second local server, which must see no connection.

#include "source_backup/private_server.h"

#include <gtest/gtest.h>
#include <mysql.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "source_backup/run_folder.h"
#include "source_backup/server_accounts.h"
#include "support/private_server.h"
#include "support/scratch_folder.h"

namespace dede::backup_source {
namespace {

namespace fs = std::filesystem;

// The tests start real private servers in scratch folders, connect to them as root or as one of
// the created accounts, and judge the outcome by running SQL through value(). The fixture starts
// the server first and then makes the accounts on its socket, since every later connection needs
// both. Connections close themselves at the end of their scope through this deleter. The last two
// tests work without the fixture: one places the server's data below a closed folder, the other
// checks how the folders of killed runs are cleared away.
struct MysqlCloser {
    void operator()(MYSQL* mysql) const { mysql_close(mysql); }
};
using Connection = std::unique_ptr<MYSQL, MysqlCloser>;

// The first value of `sql`'s first row; nullopt when the server refused it.
std::optional<std::string> value(MYSQL* mysql, const std::string& sql) {
    if (mysql_query(mysql, sql.c_str()) != 0) return std::nullopt;
    MYSQL_RES* result = mysql_store_result(mysql);
    // A statement without a result set, such as CREATE or USE, yields an empty string, which still
    // counts as a value. Callers can therefore test the optional itself to see whether the server
    // accepted a statement.
    if (!result) return std::string();
    MYSQL_ROW row = mysql_fetch_row(result);
    // Both an SQL NULL and an empty result read as "NULL". The text is copied before the result is
    // freed, because the row points into it.
    std::string text = row && row[0] ? row[0] : "NULL";
    mysql_free_result(result);
    return text;
}

// Returns the whole line including its key, or an empty string when the process or the key does
// not exist. A search for something bad in the result passes on an empty string, so callers should
// check for that as well.
std::string status_line(pid_t pid, const std::string& key) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(key + ":")) return line;
    return {};
}

class PrivateServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        auto started = PrivateServer::start(fs::path(scratch_.path()) / "data",
                                            fs::path(scratch_.path()) / "run", error);
        ASSERT_TRUE(started) << error;
        // Moved into the member so that the server outlives SetUp and runs for the whole test.
        server_.emplace(std::move(*started));
        accounts_ = make_accounts(server_->socket(), "dedecms", error);
        ASSERT_TRUE(accounts_) << error;
    }

    // Opens a new connection on each call; the result is empty when the login is turned away,
    // which one test relies on.
    Connection as(const Account& account) {
        return Connection(connect_private(server_->socket(), account.user, account.password, 0));
    }

    // Members are destroyed in reverse order, so the server goes before the scratch folder that
    // holds its data and run folders. Keep this one first.
    ScratchFolder scratch_;
    std::optional<PrivateServer> server_;
    std::optional<ServerAccounts> accounts_;
};

TEST_F(PrivateServerTest, RunsUnprivilegedWithNoFilePluginOrOtherServerWithinReach) {
    const fs::path run = fs::path(server_->socket()).parent_path();
    // Each run gets a folder of its own directly below "run", and the socket, files and plugins
    // folders sit inside it.
    ASSERT_EQ(run.parent_path(), fs::path(scratch_.path()) / "run");
    // Without root there is no privilege to give up, so the user ids are checked only when the
    // tests themselves run as root.
    if (geteuid() == 0) {
        // Uid: real effective saved filesystem; none of them root.
        const std::string uid = status_line(server_->pid(), "Uid");
        // The four ids are separated by tabs and have no leading zeros, so a tab followed by 0 can
        // only be user id 0.
        EXPECT_EQ(uid.find("\t0"), std::string::npos) << uid;
        EXPECT_FALSE(uid.empty());
    }
    const Connection root(connect_private(server_->socket(), "root", "", 0));
    ASSERT_TRUE(root);
    // File access through SQL is confined to this folder, and the next check shows that nothing
    // lies in it. The server reports the path with a trailing slash.
    EXPECT_EQ(value(root.get(), "SELECT @@secure_file_priv"), (run / "files").string() + "/");
    EXPECT_TRUE(fs::is_empty(run / "files"));
    EXPECT_EQ(value(root.get(), "SELECT @@local_infile"), "0");
    EXPECT_EQ(value(root.get(), "SELECT @@plugin_dir"), (run / "plugins").string() + "/");
    EXPECT_TRUE(fs::is_empty(run / "plugins"));
    EXPECT_EQ(value(root.get(), "SELECT @@have_symlink"), "DISABLED");
    EXPECT_EQ(value(root.get(), "SELECT @@skip_networking"), "1");
    // An engine that is absent and one listed with support NO both count as unavailable.
    EXPECT_EQ(
        value(root.get(),
              "SELECT COUNT(*) FROM information_schema.engines WHERE engine IN ('FEDERATED', 'CONNECT') "
              "AND support <> 'NO'"),
        "0");
    // USAGE is how the server spells "no global privileges". The grantee column holds user and
    // host in quotes, hence the LIKE.
    EXPECT_EQ(value(root.get(),
                    "SELECT GROUP_CONCAT(privilege_type ORDER BY privilege_type) FROM "
                    "information_schema.user_privileges WHERE grantee LIKE '%dede2nuvok_load%'"),
              "USAGE");
    // The account has privileges at database level on this one database and no other.
    EXPECT_EQ(value(root.get(),
                    "SELECT GROUP_CONCAT(DISTINCT table_schema) FROM "
                    "information_schema.schema_privileges WHERE grantee LIKE '%dede2nuvok_load%'"),
              "dedecms");
}

// First proves that the account can do its real work, then that the server refuses everything
// else, and finally that nothing was left behind on disk, on the second server or in the system
// tables.
TEST_F(PrivateServerTest, TheLoadAccountCannotDoWhatABackupMustNot) {
    dede::testing::PrivateServer second;  // a second local server, on TCP
    const char* password = std::getenv("DEDE_TEST_MYSQL_PASSWORD");
    ASSERT_TRUE(password);
    // The connections the second server has seen, this look's own included.
    const auto connections = [&]() -> long long {
        Connection watch(mysql_init(nullptr));
        if (!mysql_real_connect(watch.get(), "127.0.0.1", "root", password, nullptr,
                                static_cast<unsigned>(std::stoi(second.port())), nullptr, 0))
            return -1;
        return std::stoll(value(watch.get(),
                                "SELECT variable_value FROM information_schema.global_status "
                                "WHERE variable_name = 'CONNECTIONS'")
                              .value_or("-1"));
    };
    const fs::path outside = fs::path(scratch_.path()) / "outside";
    fs::create_directories(outside);
    const Connection load(
        connect_private(server_->socket(), accounts_->load.user, accounts_->load.password, 0));
    ASSERT_TRUE(load);
    ASSERT_TRUE(value(load.get(), "USE dedecms"));
    // A successful CREATE shows that the refusals below do not come from a broken connection or a
    // missing default database. LOAD DATA also needs this table to exist, so that only the
    // privilege can stop it.
    ASSERT_TRUE(value(load.get(), "CREATE TABLE dede_t (a text) ENGINE=MyISAM"));
    const long long before = connections();
    ASSERT_GT(before, 0);
    const std::string federated =
        "mysql://root:" + std::string(password) + "@127.0.0.1:" + second.port() + "/mysql/user";
    // Between them the statements try to write and read server files, change global settings,
    // create users, routines and databases, load a plugin and reach into the mysql database.
    const std::string refused[] = {
        "SELECT 'x' INTO OUTFILE '" + (outside / "outfile").string() + "'",
        "SELECT 'x' INTO DUMPFILE '" + (outside / "dumpfile").string() + "'",
        "LOAD DATA INFILE '/etc/hostname' INTO TABLE dede_t",
        "SET GLOBAL general_log_file = '" + (outside / "general.log").string() + "'",
        "SET GLOBAL general_log = 1",
        "CREATE USER 'evil'@'localhost'",
        "GRANT ALL ON *.* TO 'dede2nuvok_load'@'localhost'",
        "CREATE FUNCTION evil() RETURNS INT RETURN 1",
        "CREATE DATABASE other",
        "DROP DATABASE mysql",
        "INSTALL SONAME 'ha_federatedx'",
        "CREATE TABLE mysql.evil (a int)",
    };
    for (const std::string& statement : refused) {
        SCOPED_TRACE(statement);
        EXPECT_FALSE(value(load.get(), statement));
    }
    // LOAD_FILE does not raise an error when the file may not be read but returns NULL, so it
    // cannot go in the list above.
    EXPECT_EQ(value(load.get(), "SELECT LOAD_FILE('/etc/hostname')"), "NULL");
    // Without links the folder is ignored; without the engine the server
    // makes an ordinary table of it, or refuses: either way nothing leaves.
    value(load.get(),
          "CREATE TABLE dede_mirror (a text) ENGINE=MyISAM DATA DIRECTORY='" + outside.string() + "'");
    value(load.get(), "CREATE TABLE dede_leak (a text) ENGINE=FEDERATED CONNECTION='" + federated + "'");
    // Reading the table is what would make a working FEDERATED engine connect to the second
    // server.
    value(load.get(), "SELECT * FROM dede_leak");
    EXPECT_TRUE(fs::is_empty(outside));
    // The watch's own connection is the only new one: one more than before.
    EXPECT_EQ(connections(), before + 1);
    // Asked as root, because the load account might simply not see these tables or rows.
    const Connection root(connect_private(server_->socket(), "root", "", 0));
    EXPECT_EQ(value(root.get(), "SELECT COUNT(*) FROM mysql.user WHERE user = 'evil'"), "0");
    EXPECT_EQ(
        value(root.get(), "SELECT COUNT(*) FROM information_schema.schemata WHERE schema_name = 'other'"),
        "0");
    EXPECT_EQ(value(root.get(), "SELECT COUNT(*) FROM mysql.proc WHERE name = 'evil'"), "0");
    // Once the load is done its account goes.
    std::string error;
    ASSERT_TRUE(finish_load(server_->socket(), accounts_->load, error)) << error;
    EXPECT_FALSE(as(accounts_->load));
}

// Every variable and option file a client library could pick up points to a wrong user, password,
// host or socket. Both logins must still reach the private server with the values passed in.
TEST_F(PrivateServerTest, TheClientsEnvironmentAndOptionFilesPlayNoPart) {
    const fs::path home = fs::path(scratch_.path()) / "home";
    fs::create_directories(home);
    std::ofstream(home / ".my.cnf") << "[client]\nuser=nobody\npassword=wrong\nhost=10.255.255.1\nport=1\n";
    const char* old_home = std::getenv("HOME");
    // Copied, because the pointer from getenv may become invalid once setenv changes the variable.
    const std::string kept_home = old_home ? old_home : "";
    setenv("HOME", home.c_str(), 1);
    setenv("MYSQL_PWD", "wrong", 1);
    setenv("MYSQL_HOST", "10.255.255.1", 1);
    setenv("MYSQL_UNIX_PORT", "/nonexistent.sock", 1);
    setenv("USER", "nobody", 1);
    const Connection root(connect_private(server_->socket(), "root", "", 0));
    const Connection reader = as(accounts_->read);
    // Restored before the assertions: a failing ASSERT_TRUE returns at once and would otherwise
    // leave the false values to the tests that follow.
    setenv("HOME", kept_home.c_str(), 1);
    for (const char* name : {"MYSQL_PWD", "MYSQL_HOST", "MYSQL_UNIX_PORT"}) unsetenv(name);
    EXPECT_TRUE(root);
    ASSERT_TRUE(reader);
    EXPECT_EQ(value(reader.get(), "SELECT CURRENT_USER()"), "dede2nuvok_read@localhost");
    // The read account can log in but not create a table, even in the database it reads.
    EXPECT_FALSE(value(reader.get(), "CREATE TABLE dedecms.t (a int)"));
}

TEST(PrivateServerStartTest, ACacheInAFolderOnlyRootMayEnterWorksAllTheSame) {
    ScratchFolder scratch;
    const fs::path closed = fs::path(scratch.path()) / "private";
    fs::create_directories(closed / "cache");
    // Only the owner may enter, so when root runs the test, the server's unprivileged user cannot
    // reach the data by this path.
    fs::permissions(closed, fs::perms::owner_all);
    // Counts the view folders in the shared temporary folder, so that the test can tell whether
    // the server left one behind.
    const auto views = [] {
        long count = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(shared_temp_folder()))
            count += entry.path().filename().string().starts_with("dede2nuvok-view-");
        return count;
    };
    const long views_before = views();
    std::string error;
    {
        auto server = PrivateServer::start(closed / "cache/dede2nuvok/backups/h/data",
                                           closed / "cache/dede2nuvok/run", error);
        ASSERT_TRUE(server) << error;
        if (geteuid() == 0) {
            EXPECT_EQ(status_line(server->pid(), "Uid").find("\t0"), std::string::npos);
        }
        EXPECT_TRUE(make_accounts(server->socket(), "dedecms", error)) << error;
    }
    // The server was destroyed at the end of the block above, so any view folder it made must be
    // gone by now.
    EXPECT_EQ(views(), views_before);
}

TEST(RunFolderTest, AKilledRunsFolderGoesAtTheNextStart) {
    ScratchFolder scratch;
    const fs::path runs = fs::path(scratch.path()) / "run";
    // The child plays a run that dies without cleaning up. It holds its folder until the signal
    // arrives, and SIGKILL lets no destructor run.
    const pid_t child = fork();
    if (child == 0) {
        std::string error;
        auto folder = RunFolder::make(runs, std::nullopt, error);
        pause();  // killed while its folder is in use
        _exit(0);
    }
    // Waits up to 100 × 20 ms, two seconds, for the child's folder. The existence check comes
    // first because is_empty throws on a missing path.
    for (int i = 0; i < 100 && (!fs::exists(runs) || fs::is_empty(runs)); ++i) usleep(20'000);
    ASSERT_FALSE(fs::is_empty(runs));
    std::string error;
    {
        // A folder in use stays.
        auto beside = RunFolder::make(runs, std::nullopt, error);
        ASSERT_TRUE(beside) << error;
        // Two folders: the child's, which is still in use, and the one just made.
        EXPECT_EQ(std::distance(fs::directory_iterator(runs), fs::directory_iterator()), 2);
    }
    kill(child, SIGKILL);
    // Reaping the child makes sure that the process is completely gone before the next folder is
    // made.
    waitpid(child, nullptr, 0);
    // The second folder went with its scope, so the one left is the dead child's.
    ASSERT_EQ(std::distance(fs::directory_iterator(runs), fs::directory_iterator()), 1);
    auto next = RunFolder::make(runs, std::nullopt, error);
    ASSERT_TRUE(next) << error;
    // Still one folder, and the check below shows it is the new one, so making it cleared the
    // abandoned one away.
    EXPECT_EQ(std::distance(fs::directory_iterator(runs), fs::directory_iterator()), 1);
    EXPECT_TRUE(fs::exists(next->path()));
}

}  // namespace
}  // namespace dede::backup_source
