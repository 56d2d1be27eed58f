// The DedeCMS connection: settings, field reading, character set.

#include "source/source_connection.h"
#include "source/source_db_test.h"
#include "source/source_flow.h"
#include "source/source_operations.h"
#include "source/sql_inputs.h"
#include "support/short_timeout.h"

namespace dede::testing {
namespace {

// Fills the form's boxes, turns them into SourceSettings with read_source_settings, and either
// checks the values alone or uses them against the fixture's database. The failure cases go
// through SourceConnection::open and through button operations such as list_categories, so they
// cover the failure code as well as the message and log the user sees. Cases that spoil a box
// build a new form inside the loop, which keeps one case's text, messages and log out of the next.
TEST(SourceSettingsTest, ReadFromTheConnectionBoxes) {
    MemoryForm form;
    form.texts = {{"编辑框8", "db.example"}, {"编辑框9", "dede"},  {"编辑框10", ""},
                  {"编辑框13", "３３０７"},  {"编辑框11", "cms_"}, {"编辑框12", "site"}};
    const SourceSettings settings = read_source_settings(form);
    EXPECT_EQ(settings.host, "db.example");
    EXPECT_EQ(settings.account, "dede");
    EXPECT_EQ(settings.password, "");
    EXPECT_EQ(settings.port, 3307);
    EXPECT_EQ(settings.table_prefix, "cms_");
    EXPECT_EQ(settings.database, "site");
    form.texts["编辑框13"] = "";
    EXPECT_EQ(read_source_settings(form).port, 0);
}

TEST_F(SourceDbTest, FieldsByExactNameFirstColumnWins) {
    auto connection = SourceConnection::open(read_source_settings(form));
    ASSERT_TRUE(connection);
    // One row covers the edge cases: two columns named a, a NULL, a name with a capital, and text
    // outside the three-byte range of utf8.
    ASSERT_TRUE(connection->run_query("SELECT 1 AS a, 2 AS a, NULL AS n, 'x' AS Mixed, '🎉 中文' AS t"));
    auto result = connection->store_result();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->row_count(), 1u);
    EXPECT_EQ(result->field_text("a"), "");  // no current row yet
    ASSERT_TRUE(result->first_row());
    EXPECT_EQ(result->field_text("a"), "1");
    // NULL and a missing column both read as empty text, so field_text alone can't tell them
    // apart.
    EXPECT_EQ(result->field_text("n"), "");
    EXPECT_EQ(result->field_text("mixed"), "");
    EXPECT_EQ(result->field_text("Mixed"), "x");
    EXPECT_EQ(result->field_text("missing"), "");
    EXPECT_EQ(result->field_text("t"), "🎉 中文");  // utf8mb4, not "?"
    // Stepping past the only row leaves no current row, so a reads empty again instead of keeping
    // "1".
    EXPECT_FALSE(result->next_row());
    EXPECT_EQ(result->field_text("a"), "");

    // A failed query must leave the connection usable, as the next query runs on the same one.
    EXPECT_FALSE(connection->run_query("SELECT * FROM no_such_table"));
    ASSERT_TRUE(connection->run_query("SELECT id FROM dede_arctype"));
    result = connection->store_result();
    // An empty table still gives a result object, with no rows in it.
    ASSERT_TRUE(result);
    EXPECT_EQ(result->row_count(), 0u);
    EXPECT_FALSE(result->first_row());
}

// A wrong password, a closed port and a database that does not exist each
// give their own reason: below the message, and in a log line above the
// failure's, with the server's number and words.
TEST_F(SourceDbTest, EachRefusedLoginGivesItsOwnReason) {
    // reason holds only the start of the expected text, because what follows, such as the account
    // after "Access denied for user ", depends on the server.
    const struct {
        const char* box;
        std::string text;
        std::string reason;
        unsigned code;
    } cases[] = {
        {"编辑框10", "wrong password", "用户名或密码错误（MySQL错误 1045：Access denied for user ", 1045},
        {"编辑框13", closed_port(), "无法连接到服务器（地址或端口错误，或服务器没有运行）（MySQL错误 2002：",
         2002},
        {"编辑框12", "no_such_database", "数据库不存在（MySQL错误 1049：Unknown database 'no_such_database'",
         1049},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        MemoryForm f = make_source_form(db.name());
        f.texts[c.box] = c.text;
        ConnectFailure failure;
        EXPECT_FALSE(SourceConnection::open(read_source_settings(f), AffectedRows::changed, &failure));
        EXPECT_EQ(failure.code, c.code) << failure.words;

        list_categories(f);
        ASSERT_EQ(f.messages.size(), 1u);
        // rfind with position 0 can match only at the start, so a result of 0 means that the
        // message begins with this text.
        EXPECT_EQ(f.messages[0].rfind(std::string(kConnectFailureMessage) + "\n原因：" + c.reason, 0), 0u)
            << f.messages[0];
        // Newest first: the reason stands above the failure's line.
        const std::string& log = f.log().text();
        // Skips the two characters of the first line ending, so second is where the older line
        // starts.
        const std::size_t second = log.find("\r\n") + 2;
        EXPECT_EQ(log.rfind("mysql链接失败的原因：" + c.reason, 0), 0u) << log;
        // substr runs to the end of the log, so equality also shows that nothing follows the
        // failure's line.
        EXPECT_EQ(log.substr(second), std::string(kConnectFailureLine) + kLogTime);
    }
}

TEST(ConnectFailureTest, OtherFailuresGiveTheNumberAndWordsAlone) {
    // 2026 has no explanation of its own, unlike 1045, 2002 and 1049 above, so the text starts
    // with the number.
    EXPECT_EQ(connect_failure_reason({2026, "SSL connection error"}), "MySQL错误 2026：SSL connection error");
    EXPECT_EQ(reason_line({2026, "SSL connection error"}), "原因：MySQL错误 2026：SSL connection error");
    // A default ConnectFailure gives no line at all, not a bare "原因：".
    EXPECT_EQ(reason_line({}), "");
}

TEST(SourceSettingsTest, APortIsAWholeNumberFrom1To65535OrEmpty) {
    // An empty box gives 0, but a typed 0 is refused. Blanks around the number and full-width
    // digits are accepted, while the whole text must be a number: "33a" is not cut to 33, nor
    // "3306.5" to 3306. The last case is too large for a 32-bit int and must be refused, not
    // wrapped into the range.
    const std::pair<const char*, int> cases[] = {{"", 0},
                                                 {"3306", 3306},
                                                 {" 3306 ", 3306},
                                                 {"３３０６", 3306},
                                                 {"1", 1},
                                                 {"65535", 65535},
                                                 {"0", kRefusedPort},
                                                 {"65536", kRefusedPort},
                                                 {"abc", kRefusedPort},
                                                 {"33a", kRefusedPort},
                                                 {"-1", kRefusedPort},
                                                 {"3306.5", kRefusedPort},
                                                 {"99999999999", kRefusedPort}};
    for (const auto& [text, port] : cases) EXPECT_EQ(port_from_text(text), port) << text;
}

// Refused before anything is connected: "abc" would read as 0, the client
// library's default port, and a cut password would be tried as another one.
TEST_F(SourceDbTest, ARefusedPortOrPasswordIsToldBeforeConnecting) {
    // The length 9 keeps the zero byte and the x after it; without it the string would end after
    // seven characters and be an ordinary password.
    const std::pair<const char*, std::string> boxes[] = {
        {"编辑框13", "abc"}, {"编辑框13", "70000"}, {"编辑框10", std::string("test-pw\0x", 9)}};
    for (const auto& [box, text] : boxes) {
        SCOPED_TRACE(box);
        MemoryForm f = make_source_form(db.name());
        f.texts[box] = text;
        f.texts["编辑框14"] = "1";
        const long before = db.connection_attempts();
        // The three operations share one form, so their refusals add up to three equal messages.
        for (auto run : {list_categories, query_articles, query_tags}) run(f);
        // box is compared through std::string because == on two char pointers would compare
        // addresses.
        const std::string_view refusal =
            box == std::string("编辑框13") ? kSourcePortRefused : kSourcePasswordRefused;
        EXPECT_EQ(f.messages, std::vector<std::string>(3, std::string(refusal)));
        EXPECT_EQ(db.connection_attempts(), before);
        EXPECT_TRUE(f.log().text().empty());
        EXPECT_EQ(f.buttons["按钮6"].caption, "查询文章");
        EXPECT_TRUE(f.buttons["按钮6"].enabled);
    }
}

TEST(SourceSettingsTest, TheTimeoutComesFromTheEnvironmentOrIsTwoMinutes) {
    MemoryForm form;
    EXPECT_EQ(read_source_settings(form).io_timeout_seconds, 120u);
    // The variable is set between calls, so this also checks that it is read on each call and not
    // kept from the first. Zero, negative, partly numeric and empty values fall back to 120.
    for (const auto& [text, seconds] : std::vector<std::pair<const char*, unsigned>>{
             {"7", 7u}, {"0", 120u}, {"-3", 120u}, {"2x", 120u}, {"", 120u}}) {
        setenv("DEDE2NUVOK_MYSQL_TIMEOUT", text, 1);
        EXPECT_EQ(read_source_settings(form).io_timeout_seconds, seconds) << text;
    }
    // The environment belongs to the whole process, so a value left here would reach later tests.
    unsetenv("DEDE2NUVOK_MYSQL_TIMEOUT");
}

// A table locked by another session keeps the server silent on the query.
TEST_F(SourceDbTest, AServerSilentPastTheTimeoutFailsTheQueryAndNamesTheTimeout) {
    // The 2 must agree with the number of seconds written in kTimedOut.
    const ShortTimeout timeout(2);
    const char* kTimedOut = "mysql服务器2秒没有响应，已断开连接（读写超时）。执行时间：";
    struct Case {
        const char* table;
        void (*run)(Form&);
        const QueryFailure& failure;
    };
    for (const Case& c : {Case{"dede_arctype", list_categories, kCategoryListingFailure},
                          Case{"dede_archives", query_articles, kHighestIdFailure}}) {
        SCOPED_TRACE(c.table);
        MemoryForm f = make_source_form(db.name());
        f.texts["编辑框14"] = "1";
        // The fixture's own session holds the lock while the operation works over another
        // connection, so the operation's read of this table waits until its timeout.
        db.run(std::string("LOCK TABLES ") + c.table + " WRITE");
        c.run(f);
        // Releases the lock before the next case, which runs on the same fixture session.
        db.run("UNLOCK TABLES");
        // The user sees only the operation's usual failure message; the timeout is named in the
        // log alone.
        EXPECT_EQ(f.messages, std::vector<std::string>{std::string(c.failure.message)});
        EXPECT_EQ(f.log().text(),
                  std::string(kTimedOut) + kLogTime + std::string(c.failure.log_line) + kLogTime);
    }
}

}  // namespace
}  // namespace dede::testing
