// Opening, running and querying the target file.

#include "sqlite_target/sqlite_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "sqlite_test_support.h"

namespace dede::sqlite_target {
namespace {

using testing::Connection;
using testing::TempFolder;

// Runs TargetFile against real SQLite files in a temporary folder. A separate Connection creates
// each table first, because TargetFile opens only files that already exist. In the tests that
// write, the target is closed, by close_target or by leaving its scope, before another Connection
// reads the table back, so the checks see what reached the file and not what the writing
// connection still holds.
TEST(TargetFile, NeverCreatesAFile) {
    TempFolder folder;
    const std::string missing = folder.file("missing.db");
    TargetFile file;
    EXPECT_FALSE(file.open_target(missing));
    EXPECT_FALSE(file.open_target(""));
    // After a failed open there is no database behind the object, and exec_target must report that
    // as false.
    EXPECT_FALSE(file.exec_target("create table t (a)"));
    // The box holds a path: text shaped like an SQLite URI names no file here,
    // and must not open a database in memory that a reset would "succeed" on.
    for (const std::string& uri : {std::string("file::memory:"), "file:" + missing + "?mode=memory"}) {
        EXPECT_FALSE(file.open_target(uri)) << uri;
        EXPECT_FALSE(file.exec_target("create table t (a)")) << uri;
    }
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(TargetFile, OpensAPathWithChineseCharacters) {
    TempFolder folder;
    const std::string path = folder.file("网站数据 库.db");
    Connection(path, true).exec("create table t (a)");
    TargetFile file;
    ASSERT_TRUE(file.open_target(path));
    EXPECT_TRUE(file.exec_target("insert into t values ('是')"));
    file.close_target();
    EXPECT_EQ(Connection(path).value("select a from t"), "是");
}

TEST(TargetFile, ScriptStopsAtTheFirstFailingStatement) {
    TempFolder folder;
    const std::string path = folder.file("t.db");
    Connection(path, true).exec("create table t (a)");
    TargetFile file;
    ASSERT_TRUE(file.open_target(path));
    // Outside a transaction each statement commits by itself. Row 1 therefore stays, the unknown
    // table ends the script, and row 3 is never reached.
    EXPECT_FALSE(file.exec_target(
        "insert into t values (1); insert into nowhere values (2); insert into t values (3);"));
    // A failed script leaves the file open and usable, and a SELECT inside a script counts as
    // success.
    EXPECT_TRUE(file.exec_target("insert into t values (4); select * from t;"));
    file.close_target();
    EXPECT_EQ(Connection(path).rows("select a from t order by a"),
              (std::vector<std::vector<std::string>>{{"1"}, {"4"}}));
}

TEST(TargetFile, ClosingRollsBackAnOpenTransaction) {
    TempFolder folder;
    const std::string path = folder.file("t.db");
    Connection(path, true).exec("create table t (a)");
    {
        TargetFile file;
        ASSERT_TRUE(file.open_target(path));
        // There is no COMMIT before the block ends, so the destructor has to close a connection
        // whose transaction is still open.
        EXPECT_TRUE(file.exec_target("BEGIN TRANSACTION; insert into t values (1);"));
    }
    EXPECT_EQ(Connection(path).value("select count(*) from t"), "0");
}

TEST(TargetFile, QueryReadsColumnsByNameAndBindsValues) {
    TempFolder folder;
    const std::string path = folder.file("t.db");
    Connection(path, true)
        .exec(
            "create table t (id integer, name text, note text);"
            "insert into t values (1, 'a', NULL), (2, 'b''c', 'x');");
    TargetFile file;
    ASSERT_TRUE(file.open_target(path));
    const std::vector<std::string> names{"b'c", "zzz"};
    // The placeholders take the names in order. The bound b'c needs no doubled quote and finds row
    // 2, zzz finds nothing, and row 1 comes in through its id.
    TargetRows rows = file.query_target("select * from t where name in (?, ?) or id = 1 order by id", names);
    ASSERT_TRUE(rows.ok());
    EXPECT_EQ(rows.row_count(), 2u);
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.text("id"), "1");
    // NULL and a column the result does not have both read as empty text, so a caller cannot tell
    // them apart.
    EXPECT_EQ(rows.text("note"), "");
    EXPECT_EQ(rows.text("no such column"), "");
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.text("name"), "b'c");
    EXPECT_FALSE(rows.next());
    // Calling next again past the end stays false and does not start the rows over.
    EXPECT_FALSE(rows.next());

    TargetRows failed = file.query_target("select * from nowhere");
    EXPECT_FALSE(failed.ok());
    EXPECT_FALSE(failed.next());
}

}  // namespace
}  // namespace dede::sqlite_target
