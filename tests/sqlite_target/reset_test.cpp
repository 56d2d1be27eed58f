// The two resets and the file choice, on real files.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "sqlite_target/sqlite_operations.h"
#include "sqlite_test_support.h"

namespace dede::sqlite_target {
namespace {

using testing::Connection;
using testing::MemoryForm;
using testing::TempFolder;
using Rows = std::vector<std::vector<std::string>>;

// name type notnull default pk, one text per column.
std::vector<std::string> columns_of(Connection& db, const std::string& table) {
    std::vector<std::string> columns;
    // table_info gives the column's position first, which is left out because the order of the
    // list already holds it. A default appears as it is written in SQL, quotes included: gtype
    // becomes "gtype TEXT(1) 1 '4' 0", which means not null, default '4' and no part of the key.
    // The table name is pasted into the statement, so pass plain names.
    for (const auto& c : db.rows("pragma table_info(" + table + ")"))
        columns.push_back(c[1] + " " + c[2] + " " + c[3] + " " + c[4] + " " + c[5]);
    return columns;
}

// Index name, unique flag and its columns in order, sorted by name.
std::vector<std::string> indexes_of(Connection& db, const std::string& table) {
    std::vector<std::string> indexes;
    // Sorting by name makes the result independent of the order in which the reset creates its
    // indexes.
    for (const auto& index : db.rows("select name from sqlite_master where type='index' and tbl_name='" +
                                     table + "' order by name")) {
        std::string text = index[0] + (db.value("select \"unique\" from pragma_index_list('" + table +
                                                "') where name='" + index[0] + "'") == "1"
                                           ? " unique:"
                                           : ":");
        // index_xinfo also lists the columns SQLite adds to find the row, and key=1 leaves those
        // out. seqno gives the order inside the index, which matters for an index over several
        // columns. The finished text looks like "zq_content_sort_scode unique: scode".
        for (const auto& column : db.rows("select name, desc from pragma_index_xinfo('" + index[0] +
                                          "') where key=1 order by seqno"))
            text += " " + column[0] + (column[1] == "1" ? " desc" : "");
        indexes.push_back(text);
    }
    return indexes;
}

// The order of the members counts: path is made inside folder, so folder has to exist first, and
// it is destroyed last, after the form. GoogleTest builds a new fixture for each test, so no test
// sees another's file.
struct ResetTest : ::testing::Test {
    TempFolder folder;
    std::string path = testing::make_target_file(folder);
    MemoryForm form;
    // Runs after the members are initialised, so path already names the finished file when the
    // form gets it.
    ResetTest() { testing::prepare_form(form, path); }
};

TEST_F(ResetTest, CategoryTableHasItsExactSchema) {
    // Removes the table that came with the test file, so the schema compared below can come from
    // nowhere but the reset. It also shows that the reset does not need an existing table.
    Connection(path).exec("drop table zq_content_sort");
    reset_category_table(form);
    EXPECT_EQ(form.messages, std::vector<std::string>{"重置分类数据成功"});
    // Opened after the reset, so it reads the new schema and is not in the way while the table is
    // made.
    Connection db(path);
    // Compared place by place, so a column that is moved fails as well as one that is changed. The
    // columns before gtype have no default, and an insert has to give each of them except id a
    // value; those from gtype on can be left out.
    EXPECT_EQ(columns_of(db, "zq_content_sort"),
              (std::vector<std::string>{"id INTEGER 1 NULL 1",           "acode TEXT(20) 1 NULL 0",
                                        "mcode TEXT(20) 1 NULL 0",       "pcode TEXT(20) 1 NULL 0",
                                        "scode TEXT(20) 1 NULL 0",       "name TEXT(100) 1 NULL 0",
                                        "listtpl TEXT(50) 1 NULL 0",     "contenttpl TEXT(50) 1 NULL 0",
                                        "status TEXT(1) 1 NULL 0",       "outlink TEXT(100) 1 NULL 0",
                                        "subname TEXT(200) 1 NULL 0",    "ico TEXT(100) 1 NULL 0",
                                        "pic TEXT(100) 1 NULL 0",        "title TEXT(100) 1 NULL 0",
                                        "keywords TEXT(200) 1 NULL 0",   "description TEXT(500) 1 NULL 0",
                                        "filename TEXT(30) 1 NULL 0",    "sorting INTEGER(10) 1 NULL 0",
                                        "create_user TEXT(30) 1 NULL 0", "update_user TEXT(30) 1 NULL 0",
                                        "create_time TEXT 1 NULL 0",     "update_time TEXT 1 NULL 0",
                                        "gtype TEXT(1) 1 '4' 0",         "gid TEXT(20) 1 '' 0",
                                        "gnote TEXT(100) 1 '' 0",        "def1 TEXT(1000) 1 '' 0",
                                        "def2 TEXT(1000) 1 '' 0",        "def3 TEXT(1000) 1 '' 0"}));
    // One index is unique, the one on scode: two categories with the same scode cannot both be
    // stored.
    EXPECT_EQ(indexes_of(db, "zq_content_sort"),
              (std::vector<std::string>{"zq_content_sort_acode: acode", "zq_content_sort_filename: filename",
                                        "zq_content_sort_mcode: mcode", "zq_content_sort_pcode: pcode",
                                        "zq_content_sort_scode unique: scode",
                                        "zq_content_sort_sorting: sorting"}));
    // The first 22 column names stand in double quotes, the last six bare.
    const std::string sql = db.value("select sql from sqlite_master where name='zq_content_sort'");
    // SQLite keeps the text of CREATE TABLE as it was written, so this also fixes quotes, blanks
    // and line ends, which table_info would not show. It looks at the place where the quoted names
    // end and the bare ones start.
    EXPECT_NE(sql.find("\"update_time\" TEXT NOT NULL,\n  gtype TEXT(1) NOT NULL DEFAULT '4'"),
              std::string::npos);
}

TEST_F(ResetTest, ContentTableHasItsExactSchema) {
    // As with the categories, the table is dropped first so that the reset has to create it from
    // nothing.
    Connection(path).exec("drop table zq_content");
    reset_content_table(form);
    EXPECT_EQ(form.messages, std::vector<std::string>{"重置文章数据成功"});
    Connection db(path);
    // The last four columns have defaults, so an insert may leave them out, as the one in the next
    // test does.
    EXPECT_EQ(columns_of(db, "zq_content"), (std::vector<std::string>{"id INTEGER 1 NULL 1",
                                                                      "acode TEXT(20) 1 NULL 0",
                                                                      "scode TEXT(20) 1 NULL 0",
                                                                      "subscode TEXT(20) 1 NULL 0",
                                                                      "title TEXT(100) 1 NULL 0",
                                                                      "titlecolor TEXT(7) 1 NULL 0",
                                                                      "subtitle TEXT(100) 1 NULL 0",
                                                                      "filename TEXT(50) 1 NULL 0",
                                                                      "author TEXT(30) 1 NULL 0",
                                                                      "source TEXT(30) 1 NULL 0",
                                                                      "outlink TEXT(100) 1 NULL 0",
                                                                      "date TEXT 1 NULL 0",
                                                                      "ico TEXT(100) 1 NULL 0",
                                                                      "pics TEXT(1000) 1 NULL 0",
                                                                      "content TEXT 1 NULL 0",
                                                                      "tags TEXT(500) 1 NULL 0",
                                                                      "enclosure TEXT(100) 1 NULL 0",
                                                                      "keywords TEXT(200) 1 NULL 0",
                                                                      "description TEXT(500) 1 NULL 0",
                                                                      "sorting INTEGER(10) 1 NULL 0",
                                                                      "status TEXT(1) 1 NULL 0",
                                                                      "istop TEXT(1) 1 NULL 0",
                                                                      "isrecommend TEXT(1) 1 NULL 0",
                                                                      "isheadline TEXT(1) 1 NULL 0",
                                                                      "visits INTEGER(10) 1 NULL 0",
                                                                      "likes INTEGER(10) 1 NULL 0",
                                                                      "oppose INTEGER(10) 1 NULL 0",
                                                                      "create_user TEXT(30) 1 NULL 0",
                                                                      "update_user TEXT(20) 1 NULL 0",
                                                                      "create_time TEXT 1 NULL 0",
                                                                      "update_time TEXT 1 NULL 0",
                                                                      "gtype TEXT(1) 1 '4' 0",
                                                                      "gid TEXT(20) 1 '' 0",
                                                                      "gnote TEXT(100) 1 '' 0",
                                                                      "picstitle TEXT(1000) 1 '' 0"}));
    // zq_content_unique ends with id, the primary key, so it never refuses a row that the key
    // would accept; articles with the same date and flags can stand side by side. None of its
    // columns is marked desc.
    EXPECT_EQ(indexes_of(db, "zq_content"),
              (std::vector<std::string>{
                  "zq_content_acode: acode", "zq_content_date: date", "zq_content_filename: filename",
                  "zq_content_scode: scode", "zq_content_sorting: sorting", "zq_content_status: status",
                  "zq_content_subscode: subscode",
                  "zq_content_unique unique: sorting istop isrecommend isheadline date id"}));
}

TEST_F(ResetTest, TwiceInARowEmptiesOnlyItsOwnTableAndRestartsIds) {
    {
        // The block closes this connection before the first reset, so the file is not open here
        // while the resets start.
        Connection db(path);
        // One row goes into each of three tables, so a reset that empties a table it should leave
        // alone shows up in the counts. Columns with a default are left out.
        db.exec(
            "insert into zq_content_sort (acode,mcode,pcode,scode,name,listtpl,contenttpl,status,outlink,"
            "subname,ico,pic,title,keywords,description,filename,sorting,create_user,update_user,"
            "create_time,update_time) values ('cn','1','0','5','n','','','1','','','','','','','','',1,"
            "'a','a','t','t');");
        db.exec(
            "insert into zq_content (acode,scode,subscode,title,titlecolor,subtitle,filename,author,source,"
            "outlink,date,ico,pics,content,tags,enclosure,keywords,description,sorting,status,istop,"
            "isrecommend,isheadline,visits,likes,oppose,create_user,update_user,create_time,update_time) "
            "values ('cn','5','','t','','','','','','','d','','','c','','','','',255,'1','0','0','0',1,0,0,"
            "'a','a','t','t');");
        db.exec(
            "insert into zq_link (acode,gid,name,link,logo,sorting,create_user,update_user,create_time,"
            "update_time) values ('cn',1,'n','l','o',255,'a','a','t','t')");
    }
    reset_content_table(form);
    // The second run meets a table the first has just made, and has to end with the same message
    // and no complaint that the table exists.
    reset_content_table(form);
    EXPECT_EQ(form.messages, (std::vector<std::string>{"重置文章数据成功", "重置文章数据成功"}));
    EXPECT_EQ(form.log().text(), "");  // the content reset neither logs nor shows the log on success
    // count() looks without changing the form; reading the box with [] would create the entry and
    // make the later check for it meaningless.
    EXPECT_EQ(form.texts.count("执行记录"), 0u);
    // Stays open through the category resets below and reads their result afterwards. A second
    // connection that is merely open must not stop a reset, unlike one that holds the write lock.
    Connection db(path);
    EXPECT_EQ(db.value("select count(*) from zq_content"), "0");
    EXPECT_EQ(db.value("select count(*) from zq_content_sort"), "1");
    EXPECT_EQ(db.value("select count(*) from zq_link"), "1");

    // Run after the content reset was checked, so the category row counted above is still there to
    // be removed.
    reset_category_table(form);
    reset_category_table(form);
    EXPECT_EQ(form.messages.back(), "重置分类数据成功");
    EXPECT_EQ(db.value("select count(*) from zq_content_sort"), "0");
    EXPECT_EQ(db.value("select count(*) from zq_link"), "1");
    EXPECT_EQ(form.texts.count("执行记录"), 1u);  // the category reset shows the log

    // The same row as at the start, with scode 5 again. The unique index on scode accepts it
    // because the first one is gone.
    db.exec(
        "insert into zq_content_sort (acode,mcode,pcode,scode,name,listtpl,contenttpl,status,outlink,"
        "subname,ico,pic,title,keywords,description,filename,sorting,create_user,update_user,"
        "create_time,update_time) values ('cn','1','0','5','n','','','1','','','','','','','','',1,"
        "'a','a','t','t');");
    // The removed row had used id 1 already, so getting 1 again shows that the numbering starts
    // over and does not go on with 2.
    EXPECT_EQ(db.value("select id from zq_content_sort"), "1");
}

TEST_F(ResetTest, MissingFileIsReportedAndNotCreated) {
    // Names a file inside the temporary folder without creating it.
    const std::string missing = folder.file("none.db");
    form.texts["编辑框7"] = missing;
    reset_category_table(form);
    reset_content_table(form);
    // SQLite creates a missing file on opening unless told otherwise. A reset that allowed this
    // would leave an empty database behind at a mistyped path.
    EXPECT_FALSE(std::filesystem::exists(missing));
    // Messages are kept in the order they were shown, oldest first.
    EXPECT_EQ(form.messages, (std::vector<std::string>{"重置分类表失败，请检查sqlite是否被其他程序占用。",
                                                       "重置内容表失败，请检查sqlite是否被其他程序占用。"}));
    // The same two failures in the opposite order, because the log puts its newest line first. The
    // content reset does write to the log when it fails, though not when it succeeds.
    EXPECT_EQ(testing::log_lines(form),
              (std::vector<std::string>{"重置内容表失败，请检查sqlite是否被其他程序占用。执行时间：",
                                        "重置分类表失败，请检查sqlite是否被其他程序占用。执行时间："}));
}

TEST_F(ResetTest, EmptyFileBoxTouchesNothing) {
    // An empty box is noticed before a file is opened: the user gets a message asking for the
    // database, and nothing is logged. A path that leads nowhere, as in the test before, is logged
    // as a failure.
    form.texts["编辑框7"] = "";
    reset_content_table(form);
    EXPECT_EQ(form.messages, std::vector<std::string>{"请选择NUVOKCMS数据库"});
    EXPECT_EQ(form.log().text(), "");
}

TEST_F(ResetTest, FileHeldByAnotherProgramIsLeftAsItWas) {
    Connection holder(path);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, and the row stays uncommitted. Until the
    // COMMIT below, no other connection can write to the file, so the reset cannot get through.
    holder.exec(
        "BEGIN IMMEDIATE; insert into zq_link (acode,gid,name,link,logo,sorting,create_user,update_user,"
        "create_time,update_time) values ('cn',1,'n','l','o',255,'a','a','t','t');");
    reset_category_table(form);
    // Ends the other program's work after the failed reset. The reset must not have disturbed it,
    // or its row would not arrive.
    holder.exec("COMMIT");
    EXPECT_EQ(form.messages, std::vector<std::string>{"重置分类表失败，请检查sqlite是否被其他程序占用。"});
    // The table was empty before, so the 0 alone says little; that the query runs at all shows the
    // table was not dropped halfway.
    EXPECT_EQ(Connection(path).value("select count(*) from zq_content_sort"), "0");
    // The holder's row is there, so the failed reset cost the other program nothing.
    EXPECT_EQ(Connection(path).value("select count(*) from zq_link"), "1");
}

TEST(SampleFile, HasTheTablesTheMigratorWritesAndANewSitesSettings) {
    TempFolder folder;
    // The name is not ASCII, so the script, the shell and SQLite must all pass it on unchanged.
    const std::string path = folder.file("样例.db");
    // DEDE_FIXTURES has to be set by whatever starts the tests: getenv returns null otherwise, and
    // a std::string cannot be made from null. The script is found relative to that folder.
    const std::string script =
        std::string(std::getenv("DEDE_FIXTURES")) + "/../../scripts/sample-nuvokcms-sqlite";
    // The single quotes keep paths with blanks together as one argument, but a path that itself
    // has a single quote would end them early. Normal output is thrown away, while errors stay
    // visible. The test stops here on failure, since the rest needs the file.
    ASSERT_EQ(std::system(("'" + script + "' '" + path + "' >/dev/null").c_str()), 0);
    Connection db(path);
    // The pattern leaves out tables with other names, such as those SQLite keeps for itself. The
    // list is complete, so a table added to the script has to be added here too.
    EXPECT_EQ(db.rows("select name from sqlite_master where type='table' and name like 'zq%' order by name"),
              (Rows{{"zq_content"},
                    {"zq_content_ext"},
                    {"zq_content_sort"},
                    {"zq_extfield"},
                    {"zq_label"},
                    {"zq_link"},
                    {"zq_member"},
                    {"zq_member_comment"},
                    {"zq_member_group"},
                    {"zq_message"},
                    {"zq_site"},
                    {"zq_slide"}}));
    // Joins both columns into one text: the area code cn followed by the site's title.
    EXPECT_EQ(db.value("select acode || title from zq_site"), "cnNuvokCMS演示站");
    // The same number of indexes as the content reset creates: seven on single columns and the
    // unique one.
    EXPECT_EQ(indexes_of(db, "zq_content").size(), 8u);
    // import_links writes to this table, and no column has a default, so an insert has to give a
    // value for each one except id.
    EXPECT_EQ(
        columns_of(db, "zq_link"),
        (std::vector<std::string>{"id INTEGER 1 NULL 1", "acode TEXT(20) 1 NULL 0", "gid INTEGER 1 NULL 0",
                                  "name TEXT(50) 1 NULL 0", "link TEXT(100) 1 NULL 0",
                                  "logo TEXT(100) 1 NULL 0", "sorting INTEGER 1 NULL 0",
                                  "create_user TEXT(30) 1 NULL 0", "update_user TEXT(30) 1 NULL 0",
                                  "create_time TEXT 1 NULL 0", "update_time TEXT 1 NULL 0"}));
}

TEST(ChooseTargetFile, WritesTheChoiceAndKeepsTheBoxOnCancel) {
    MemoryForm form;
    form.texts["编辑框7"] = "old.db";
    // The answers are used up in order: the first call gets no file, as when the user cancels, and
    // the second gets a path.
    form.dialog_answers = {std::nullopt, std::string("/网站/新.db")};
    choose_target_file(form);
    // Cancelling must leave the earlier choice in the box, not empty it, since the resets and
    // writers read their file from there.
    EXPECT_EQ(form.texts["编辑框7"], "old.db");
    choose_target_file(form);
    // The chosen path replaces the old one as it is, characters outside ASCII included.
    EXPECT_EQ(form.texts["编辑框7"], "/网站/新.db");
}

}  // namespace
}  // namespace dede::sqlite_target
