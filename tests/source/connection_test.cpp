// The DedeCMS connection: settings, field reading, character set.

#include "source/source_connection.h"
#include "source/source_db_test.h"
#include "source/source_flow.h"
#include "source/source_operations.h"
#include "support/short_timeout.h"

namespace dede::testing {
namespace {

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
    ASSERT_TRUE(connection->run_query("SELECT 1 AS a, 2 AS a, NULL AS n, 'x' AS Mixed, '🎉 中文' AS t"));
    auto result = connection->store_result();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->row_count(), 1u);
    EXPECT_EQ(result->field_text("a"), "");  // no current row yet
    ASSERT_TRUE(result->first_row());
    EXPECT_EQ(result->field_text("a"), "1");
    EXPECT_EQ(result->field_text("n"), "");
    EXPECT_EQ(result->field_text("mixed"), "");
    EXPECT_EQ(result->field_text("Mixed"), "x");
    EXPECT_EQ(result->field_text("missing"), "");
    EXPECT_EQ(result->field_text("t"), "🎉 中文");  // utf8mb4, not "?"
    EXPECT_FALSE(result->next_row());
    EXPECT_EQ(result->field_text("a"), "");

    EXPECT_FALSE(connection->run_query("SELECT * FROM no_such_table"));
    ASSERT_TRUE(connection->run_query("SELECT id FROM dede_arctype"));
    result = connection->store_result();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->row_count(), 0u);
    EXPECT_FALSE(result->first_row());
}

TEST_F(SourceDbTest, RefusedLogins) {
    for (const char* box : {"编辑框10", "编辑框12"}) {  // no password; a database that does not exist
        MemoryForm f = make_source_form(db.name());
        f.texts[box] = box == std::string("编辑框10") ? "" : "no_such_database";
        EXPECT_FALSE(SourceConnection::open(read_source_settings(f))) << box;
    }
}

TEST(SourceSettingsTest, TheTimeoutComesFromTheEnvironmentOrIsTwoMinutes) {
    MemoryForm form;
    EXPECT_EQ(read_source_settings(form).io_timeout_seconds, 120u);
    for (const auto& [text, seconds] : std::vector<std::pair<const char*, unsigned>>{
             {"7", 7u}, {"0", 120u}, {"-3", 120u}, {"2x", 120u}, {"", 120u}}) {
        setenv("DEDE2NUVOK_MYSQL_TIMEOUT", text, 1);
        EXPECT_EQ(read_source_settings(form).io_timeout_seconds, seconds) << text;
    }
    unsetenv("DEDE2NUVOK_MYSQL_TIMEOUT");
}

// A table locked by another session keeps the server silent on the query.
TEST_F(SourceDbTest, AServerSilentPastTheTimeoutFailsTheQueryAndNamesTheTimeout) {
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
        db.run(std::string("LOCK TABLES ") + c.table + " WRITE");
        c.run(f);
        db.run("UNLOCK TABLES");
        EXPECT_EQ(f.messages, std::vector<std::string>{std::string(c.failure.message)});
        EXPECT_EQ(f.log().text(),
                  std::string(kTimedOut) + kLogTime + std::string(c.failure.log_line) + kLogTime);
    }
}

}  // namespace
}  // namespace dede::testing
