// The two resets: the exact tables of NuvokCMS, their messages and lines.

#include <gtest/gtest.h>

#include "mysql_target/mysql_operations.h"
#include "mysql_target/nuvok_database.h"
#include "mysql_target/table_statements.h"
#include "mysql_target/target_connection.h"

namespace dede::testing {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// name, type, default, comment, extra: as information_schema reports them.
const Rows kCategoryColumns{
    {"id", "int(10) unsigned", "(null)", "编号", "auto_increment"},
    {"acode", "varchar(20)", "(null)", "区域编码", ""},
    {"mcode", "varchar(20)", "(null)", "内容模型编码", ""},
    {"pcode", "varchar(20)", "(null)", "父编码", ""},
    {"scode", "varchar(20)", "(null)", "分类编码", ""},
    {"name", "varchar(100)", "(null)", "分类名称", ""},
    {"listtpl", "varchar(50)", "(null)", "列表页模板", ""},
    {"contenttpl", "varchar(50)", "(null)", "内容页模板", ""},
    {"status", "char(1)", "'1'", "状态", ""},
    {"outlink", "varchar(100)", "(null)", "转外链接", ""},
    {"subname", "varchar(200)", "(null)", "附加名称", ""},
    {"def1", "varchar(1000)", "(null)", "栏目描述1", ""},
    {"def2", "varchar(1000)", "(null)", "栏目描述2", ""},
    {"def3", "varchar(1000)", "(null)", "栏目描述3", ""},
    {"ico", "varchar(100)", "(null)", "分类缩略图", ""},
    {"pic", "varchar(100)", "(null)", "分类大图", ""},
    {"title", "varchar(100)", "(null)", "seo标题", ""},
    {"keywords", "varchar(200)", "(null)", "分类关键字", ""},
    {"description", "varchar(500)", "(null)", "分类描述", ""},
    {"filename", "varchar(30)", "(null)", "自定义文件名", ""},
    {"sorting", "int(10) unsigned", "255", "排序", ""},
    {"create_user", "varchar(30)", "(null)", "创建人员", ""},
    {"update_user", "varchar(30)", "(null)", "更新人员", ""},
    {"create_time", "datetime", "(null)", "创建时间", ""},
    {"update_time", "datetime", "(null)", "更新时间", ""},
    {"gtype", "char(1)", "'4'", "", ""},
    {"gid", "varchar(20)", "''", "", ""},
    {"gnote", "varchar(100)", "''", "", ""},
};

// Stands in table order, because the query sorts by ORDINAL_POSITION and the lists are compared
// element by element. "(null)" is the text the query's IFNULL puts in for a column without a
// default, while '' in quotes is a real default of the empty string. String defaults carry their
// quotes, as in '1', and numeric ones such as 255 do not.
const Rows kContentColumns{
    {"id", "int(10) unsigned", "(null)", "编号", "auto_increment"},
    {"acode", "varchar(20)", "(null)", "区域", ""},
    {"scode", "varchar(20)", "(null)", "内容栏目", ""},
    {"subscode", "varchar(20)", "(null)", "副栏目", ""},
    {"title", "varchar(100)", "(null)", "标题", ""},
    {"titlecolor", "varchar(7)", "(null)", "标题颜色", ""},
    {"subtitle", "varchar(100)", "(null)", "副标题", ""},
    {"filename", "varchar(50)", "(null)", "自定义文件名", ""},
    {"author", "varchar(30)", "(null)", "作者", ""},
    {"source", "varchar(30)", "(null)", "来源", ""},
    {"outlink", "varchar(100)", "(null)", "外链地址", ""},
    {"date", "datetime", "(null)", "发布日期", ""},
    {"ico", "varchar(100)", "(null)", "缩略图", ""},
    {"pics", "varchar(1000)", "(null)", "多图片", ""},
    {"picstitle", "varchar(1000)", "(null)", "多图片标题", ""},
    {"content", "mediumtext", "(null)", "内容", ""},
    {"tags", "varchar(500)", "(null)", "tag关键字", ""},
    {"enclosure", "varchar(100)", "(null)", "附件", ""},
    {"keywords", "varchar(200)", "(null)", "关键字", ""},
    {"description", "varchar(500)", "(null)", "描述", ""},
    {"sorting", "int(10) unsigned", "255", "内容排序", ""},
    {"status", "char(1)", "'1'", "状态", ""},
    {"istop", "char(1)", "'0'", "是否置顶", ""},
    {"isrecommend", "char(1)", "'0'", "是否推荐", ""},
    {"isheadline", "char(1)", "'0'", "是否头条", ""},
    {"visits", "int(10) unsigned", "0", "访问数", ""},
    {"likes", "int(10) unsigned", "0", "点赞数", ""},
    {"oppose", "int(10) unsigned", "0", "反对数", ""},
    {"create_user", "varchar(30)", "(null)", "创建人员", ""},
    {"update_user", "varchar(20)", "(null)", "更新人员", ""},
    {"create_time", "datetime", "(null)", "创建时间", ""},
    {"update_time", "datetime", "(null)", "更新时间", ""},
    {"gtype", "char(1)", "'4'", "", ""},
    {"gid", "varchar(20)", "''", "", ""},
    {"gnote", "varchar(100)", "''", "", ""},
};

// index, unique (0) or not (1), its columns in order.
const Rows kCategoryKeys{
    {"PRIMARY", "0", "id"},
    {"zq_content_sort_acode", "1", "acode"},
    {"zq_content_sort_filename", "1", "filename"},
    {"zq_content_sort_mcode", "1", "mcode"},
    {"zq_content_sort_pcode", "1", "pcode"},
    {"zq_content_sort_scode", "0", "scode"},
    {"zq_content_sort_sorting", "1", "sorting"},
};
// Sorted by index name like the query that reads it back, so a new index has to go in at its
// alphabetical place. The columns of one index are joined with commas in index order, and swapping
// two of them in the table would fail the comparison.
const Rows kContentKeys{
    {"PRIMARY", "0", "id"},
    {"zq_content_acode", "1", "acode"},
    {"zq_content_date", "1", "date"},
    {"zq_content_filename", "1", "filename"},
    {"zq_content_scode", "1", "scode"},
    {"zq_content_sorting", "1", "sorting"},
    {"zq_content_status", "1", "status"},
    {"zq_content_subscode", "1", "subscode"},
    {"zq_content_unique", "0", "sorting,istop,isrecommend,isheadline,date,id"},
};

// What one reset is expected to do. It lets the tests below run the same checks on both tables,
// and a further reset would need just another entry in kResets.
struct Reset {
    const char* table;
    void (*run)(Form&);
    const Rows* columns;
    const Rows* keys;
    // The full texts shown when the server refuses the drop or the create. They are compared as
    // whole strings, in the message and again in the log.
    const char* drop_failed;
    const char* create_failed;
};
// The columns and keys are pointers to the constants above, which live as long as the program. The
// drop message of the category table ends in two full stops and the other three in one, and the
// exact comparison depends on that.
const Reset kResets[] = {
    {"zq_content_sort", mysql_target::reset_category_table, &kCategoryColumns, &kCategoryKeys,
     "删除分类表失败，请用mysql5.5以下版本。。", "创建分类表失败，请用mysql5.5以下版本。"},
    {"zq_content", mysql_target::reset_content_table, &kContentColumns, &kContentKeys,
     "删除内容表失败，请用mysql5.5以下版本。", "创建内容表失败，请用mysql5.5以下版本。"},
};

// Covers both starting points: the first run finds no table, the second finds one with a row in
// it. What the second run leaves is then compared with information_schema, column by column and
// index by index.
TEST(ResetTest, EachResetTwiceLeavesTheEmptyNuvokCmsTable) {
    NuvokDatabase db;
    MemoryForm form = make_target_form(db);
    // The INSERT below names just the id, although most other columns are NOT NULL without a
    // default. Strict mode would refuse that row; with an empty sql_mode the server fills in
    // implicit defaults. The setting holds for this session alone.
    db.run("SET SESSION sql_mode = ''");
    for (const Reset& reset : kResets) {
        SCOPED_TRACE(reset.table);
        reset.run(form);  // the table does not exist yet
        // This row shows that the second run really replaces the table: had the old one been kept,
        // the count below would be 1.
        db.run(std::string("INSERT INTO ") + reset.table + " (id) VALUES (7)");
        // Drops what the first run left in the form, so that the exact message and the log box
        // entry checked below can come from the second run alone.
        form.messages.clear();
        form.texts.erase("执行记录");
        reset.run(form);
        EXPECT_EQ(form.messages, std::vector<std::string>{"重置成功"});
        EXPECT_EQ(form.texts.count("执行记录"), 1u);
        EXPECT_EQ(db.value(std::string("SELECT COUNT(*) FROM ") + reset.table), "0");
        // The filter on IS_NULLABLE belongs to the check: a column that allowed NULL would be
        // missing from the result, and the lists would differ.
        EXPECT_EQ(
            db.rows(
                "SELECT COLUMN_NAME, COLUMN_TYPE, IFNULL(COLUMN_DEFAULT, '(null)'), COLUMN_COMMENT, EXTRA "
                "FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = '" +
                std::string(reset.table) + "' AND IS_NULLABLE = 'NO' ORDER BY ORDINAL_POSITION"),
            *reset.columns);
        // STATISTICS holds one row for each column of an index. GROUP_CONCAT folds them into one
        // row per index, ordered by SEQ_IN_INDEX, which gives
        // "sorting,istop,isrecommend,isheadline,date,id" for zq_content_unique.
        EXPECT_EQ(
            db.rows("SELECT INDEX_NAME, NON_UNIQUE, GROUP_CONCAT(COLUMN_NAME ORDER BY SEQ_IN_INDEX) "
                    "FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = '" +
                    std::string(reset.table) + "' GROUP BY INDEX_NAME, NON_UNIQUE ORDER BY INDEX_NAME"),
            *reset.keys);
        // TABLES knows just the collation of a table, so the join looks up the character set that
        // collation belongs to.
        EXPECT_EQ(db.rows("SELECT ENGINE, CHARACTER_SET_NAME FROM information_schema.TABLES t JOIN "
                          "information_schema.COLLATION_CHARACTER_SET_APPLICABILITY c "
                          "ON c.COLLATION_NAME = t.TABLE_COLLATION WHERE TABLE_SCHEMA = DATABASE() "
                          "AND TABLE_NAME = '" +
                          std::string(reset.table) + "'"),
                  (Rows{{"MyISAM", "utf8mb3"}}));
    }
    // Successful resets are told by message only and write nothing to the log.
    EXPECT_TRUE(form.log().text().empty());
}

// Makes the server refuse one step at a time by running each reset under an account with few
// rights. The last check of the outer loop comes after the pass with DROP granted, so the old
// table has to survive a refused create as well as a refused drop.
TEST(ResetTest, ARefusedDropOrCreateIsReportedAndStops) {
    NuvokDatabase db;
    // Accounts belong to the whole server and not to one database, so the name is built from the
    // database's name to keep it apart from those of other test databases.
    const std::string user = "reset_" + db.name();
    db.run("CREATE USER '" + user + "'@'127.0.0.1' IDENTIFIED BY 'pw'");
    // Some right on the database is needed to select it at all. Without this grant the reset would
    // fail while connecting and never reach the drop.
    db.run("GRANT SELECT ON " + db.name() + ".* TO '" + user + "'@'127.0.0.1'");
    for (const Reset& reset : kResets) {
        SCOPED_TRACE(reset.table);
        db.run(std::string("CREATE TABLE ") + reset.table + " (x int)");
        // Without DROP the drop fails; with DROP but without CREATE the table
        // is gone and the create fails.
        for (bool may_drop : {false, true}) {
            // Granted in the second pass only, which moves the refusal from the drop to the
            // create.
            if (may_drop) db.run("GRANT DROP ON " + db.name() + ".* TO '" + user + "'@'127.0.0.1'");
            // A new form for each pass keeps the messages and the log of the first refusal out of
            // the second comparison.
            MemoryForm form = make_target_form(db);
            form.texts["编辑框20"] = user;
            form.texts["编辑框21"] = "pw";
            reset.run(form);
            const char* message = may_drop ? reset.create_failed : reset.drop_failed;
            EXPECT_EQ(form.messages, std::vector<std::string>{message});
            EXPECT_EQ(form.log().text(), std::string(message) + "执行时间：" + kLogTime);
            EXPECT_EQ(form.texts.count("执行记录"), 0u);
        }
        // A refused reset leaves the old table in place.
        EXPECT_EQ(db.value(std::string("SHOW TABLES LIKE '") + reset.table + "'"), reset.table);
        // Takes DROP away again before the next table. Otherwise its first pass would already hold
        // the right and report the create failure where the drop failure is expected.
        db.run("REVOKE DROP ON " + db.name() + ".* FROM '" + user + "'@'127.0.0.1'");
    }
    // An account outlives the database it was granted on, so it has to be removed by itself.
    db.run("DROP USER '" + user + "'@'127.0.0.1'");
}

// A reset cut short after any of its statements (a killed program) leaves
// both tables usable, both old or both new, and the next reset ends well.
TEST(ResetTest, AResetCutShortLeavesEitherTheOldTablesOrTheNewOnes) {
    NuvokDatabase db;
    db.run("SET SESSION sql_mode = ''");
    MemoryForm form = make_target_form(db);
    // The resets go through this connection, while the partial runs below go through db, as if
    // another program had begun them.
    std::optional<SourceConnection> connection =
        mysql_target::connect_target(mysql_target::read_target_settings(form));
    ASSERT_TRUE(connection);
    // An empty string means success. This first reset creates both tables, so that each round of
    // the loop can insert into them.
    ASSERT_EQ(mysql_target::reset_both_tables(*connection), "");
    // Fetched here for its length: the loop runs from 0, nothing done, up to and including size(),
    // everything done.
    const auto statements = mysql_target::reset_statements(*connection, mysql_target::ResetTables::both);
    ASSERT_TRUE(statements);
    for (std::size_t done = 0; done <= statements->size(); ++done) {
        SCOPED_TRACE(done);
        // One row in each table marks it as old. A freshly made table is empty, so the row count
        // later tells which of the two is in place.
        db.run("INSERT INTO zq_content_sort (id) VALUES (7)");
        db.run("INSERT INTO zq_content (id) VALUES (7)");
        // Asked for again in each round, since a reset has run in between. The indexing below
        // needs this plan to be as long as the first one, which set the limit for done.
        const auto plan = mysql_target::reset_statements(*connection, mysql_target::ResetTables::both);
        ASSERT_TRUE(plan);
        for (std::size_t k = 0; k < done; ++k) db.run((*plan)[k].sql);
        const std::string categories = db.value("SELECT count(*) FROM zq_content_sort");
        // Equal counts mean that the two tables changed over together; one old and one new table
        // would give 1 and 0.
        EXPECT_EQ(db.value("SELECT count(*) FROM zq_content"), categories);
        // The change happens in the third statement from the end, and the last two leave the
        // counts alone. With 8 statements, done from 0 to 5 gives "1" and from 6 to 8 gives "0".
        EXPECT_EQ(categories, done < statements->size() - 2 ? "1" : "0");
        // The next reset clears what this one left.
        ASSERT_EQ(mysql_target::reset_both_tables(*connection), "");
        // The counts are strings and are joined, not added, so "00" means that both tables are
        // empty.
        EXPECT_EQ(
            db.value("SELECT count(*) FROM zq_content") + db.value("SELECT count(*) FROM zq_content_sort"),
            "00");
        // Exactly the two real tables may remain; a helper table left by the interrupted run would
        // raise the count.
        EXPECT_EQ(db.value("SELECT count(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE()"),
                  "2");
    }
}

TEST(ResetTest, AServerOutOfReachGivesOnlyTheConnectionFailure) {
    NuvokDatabase db;
    for (const Reset& reset : kResets) {
        MemoryForm form = make_target_form(db);
        // Box 24 holds the port. Nothing listens on this one, so the reset fails before any
        // statement is sent.
        form.texts["编辑框24"] = unused_port();
        reset.run(form);
        EXPECT_EQ(form.messages, std::vector<std::string>{kClosedPortMessage});
        EXPECT_EQ(form.log().text(), kClosedPortLog);
        // The log box is not refreshed on this path, although the log itself has a line.
        EXPECT_EQ(form.texts.count("执行记录"), 0u);
    }
}

}  // namespace
}  // namespace dede::testing
