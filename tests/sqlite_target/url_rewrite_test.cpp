// Listing items for the detail-URL rewrite and rewriting their file names.

#include <gtest/gtest.h>

#include <filesystem>

#include "sqlite_target/sqlite_operations.h"
#include "sqlite_test_support.h"

namespace dede::sqlite_target {
namespace {

using testing::add_row;
using testing::Connection;
using testing::log_lines;
using testing::MemoryForm;
using testing::TempFolder;
using Lines = std::vector<std::string>;
using Rows = std::vector<std::vector<std::string>>;

// Tests the two halves of the detail-URL rewrite on a real SQLite file. query_url_articles puts
// the zq_content items of the categories typed in 编辑框2 into the content list, reading ids in
// batches of 1000, and rewrite_detail_urls then builds new file names for the listed rows from the
// pattern in 编辑框1. The rewrite takes the old names from the list and not from the table, so a
// fresh listing must come first if it is to see names already rewritten. The fixture's path is
// made inside folder, so folder has to stay declared before it.
struct UrlTest : ::testing::Test {
    TempFolder folder;
    std::string path = testing::make_target_file(folder);
    MemoryForm form;
    UrlTest() {
        testing::prepare_form(form, path);
        form.texts["编辑框2"] = "12";
    }
    StagingList& content() { return form.staging_list(kContentList); }

    // Items with the given ids, in category `scode`, created 2022-03-07.
    void add_items(std::initializer_list<std::pair<int, const char*>> ids_and_names,
                   const char* scode = "12") {
        // The connection closes when the helper returns, so it holds no lock on the file while the
        // form's operations run.
        Connection db(path);
        db.exec("BEGIN");
        for (auto [id, filename] : ids_and_names) {
            // The values are pasted into the statement as they are, so a file name or code passed
            // in must not contain a single quote.
            db.exec(
                "insert into zq_content (id,acode,scode,subscode,title,titlecolor,subtitle,filename,author,"
                "source,outlink,date,ico,pics,content,tags,enclosure,keywords,description,sorting,status,"
                "istop,isrecommend,isheadline,visits,likes,oppose,create_user,update_user,create_time,"
                "update_time) values (" +
                std::to_string(id) + ",'cn','" + scode + "','','t','','','" + filename +
                "','','','','d','','','body','','','','',255,'1','0','0','0',1,0,0,'a','a',"
                "'2022-03-07 09:15:00','u')");
        }
        db.exec("COMMIT");
    }
};

TEST_F(UrlTest, ListingWalksEveryBatchAndFillsThreeColumns) {
    // 1000 and 1001 lie on either side of a batch border, and 2500 needs a third batch.
    add_items({{1, ""}, {999, ""}, {1000, "about"}, {1001, ""}, {2500, ""}});
    // Id 2000 falls inside the second batch but belongs to category 13, so it must not be counted.
    add_items({{2000, ""}}, "13");
    add_row(content(), {{1, "old row"}});
    // With 选择框4 unchecked the listing replaces the list, so the old row goes and exactly five rows
    // remain.
    form.checks["选择框4"] = false;
    query_url_articles(form);
    EXPECT_EQ(form.messages, Lines{"成功查出5条数据"});
    EXPECT_EQ(form.button_history, (Lines{"查询中…… (disabled)", "查询nuvokcms sqlite需要改URL的文章"}));
    ASSERT_EQ(content().row_count(), 5u);
    std::vector<std::string> ids;
    for (const auto& row : content().rows()) {
        // Column 8 holds the id, 7 the creation time and 12 the current file name; the other
        // columns checked here stay empty.
        ids.push_back(row[8]);
        EXPECT_EQ(row[7], "2022-03-07 09:15:00");
        for (std::size_t c : {0, 1, 2, 9, 11}) EXPECT_EQ(row[c], "") << c;
    }
    EXPECT_EQ(ids, (Lines{"1", "999", "1000", "1001", "2500"}));
    EXPECT_EQ(content().cell(2, 12), "about");
    // Events are processed once per listed row, not once per batch: five rows, three batches.
    EXPECT_EQ(form.events_processed, 5);
}

TEST_F(UrlTest, ListingInAppendModeKeepsEarlierRowsAbove) {
    add_items({{1, ""}, {1500, ""}});
    add_items({{7, ""}}, "13");
    add_row(content(), {{1, "old row"}});
    form.texts["编辑框2"] = "12, 13";  // the blank is as typed
    query_url_articles(form);
    // The number is the size of the whole list: the old row plus ids 1, 7 and 1500.
    EXPECT_EQ(form.messages, Lines{"成功查出4条数据"});
    EXPECT_EQ(content().cell(0, 1), "old row");
    EXPECT_EQ(content().cell(3, 8), "1500");
}

TEST_F(UrlTest, ListingTreatsTheCodesAsValuesOnly) {
    add_items({{1, ""}});
    form.texts["编辑框2"] = "0) or (1=1";
    query_url_articles(form);
    // Pasted into the SQL, the text would have made the condition true for the stored item. The
    // table is not empty, so the message reports 0 hits and not the "no data" text.
    EXPECT_EQ(form.messages, Lines{"成功查出0条数据"});
    form.texts["编辑框2"] = "1); drop table zq_content; --";
    query_url_articles(form);
    EXPECT_EQ(Connection(path).value("select count(*) from zq_content"), "1");
}

TEST_F(UrlTest, ListingWithoutDataOrInputs) {
    query_url_articles(form);  // empty table
    // A missing file gives the same message as an empty table.
    form.texts["编辑框7"] = folder.file("none.db");
    query_url_articles(form);
    form.texts["编辑框7"] = "";
    query_url_articles(form);
    // The file box is still empty here, so the last message also shows that the category codes are
    // checked before the file.
    form.texts["编辑框2"] = "";
    query_url_articles(form);
    EXPECT_EQ(form.messages, (Lines{"没有查询到数据1", "没有查询到数据1", "请选择NUVOKCMS数据库",
                                    "请输入nuvokcms分类ID号"}));
    EXPECT_FALSE(std::filesystem::exists(folder.file("none.db")));
    // None of the four calls gets as far as disabling the button.
    EXPECT_TRUE(form.button_history.empty());
}

TEST_F(UrlTest, ListingWhoseFirstBatchFailsStopsAndLeavesTheListAsItWas) {
    // The highest id is found, but a table without scode refuses every batch query.
    Connection db(path);
    db.exec(
        "drop table zq_content; create table zq_content (id integer, create_time text, filename text);"
        "insert into zq_content values (1500, '2022-03-07 09:15:00', '')");
    add_row(content(), {{8, "old"}});
    // Even in replace mode the old row must survive, so the list may be cleared only after the
    // first batch has been read.
    form.checks["选择框4"] = false;
    query_url_articles(form);
    EXPECT_EQ(form.messages, Lines{"数据查询失败，请检查SQLITE是否被其他软件占用了。"});
    EXPECT_EQ(log_lines(form), Lines{"数据查询失败，请检查SQLITE是否被其他软件占用了。执行时间："});
    EXPECT_EQ(form.texts["执行记录"], form.log().text());
    EXPECT_EQ(form.button_history, (Lines{"查询中…… (disabled)", "查询nuvokcms sqlite需要改URL的文章"}));
    EXPECT_EQ(content().row_count(), 1u);
    EXPECT_EQ(content().cell(0, 8), "old");
}

// A file that another program takes while the listing runs stops it at the
// refused batch; nothing is skipped without a word.
TEST_F(UrlTest, ListingWhoseLaterBatchFailsSaysItStoppedPartway) {
    add_items({{5, ""}, {1500, ""}, {2500, ""}});
    Connection holder(path);
    form.on_process_events = [&] {
        // The counter reaches 1 once id 5 is listed. The exclusive lock taken then lets batch 1
        // stand and makes the query for ids 1001 to 2000 fail.
        if (form.events_processed == 1) holder.exec("BEGIN EXCLUSIVE");
    };
    query_url_articles(form);
    holder.exec("ROLLBACK");
    const std::string stopped =
        "数据查询失败，查询在第2批（ID 1001至2000）中途停止，本次已列出到ID 5，下面列表中现有1条数据。"
        "再次查询前请先点“清除下面列表↓”（或取消勾选“追加”），以免数据重复。";
    EXPECT_EQ(form.messages, Lines{stopped});
    EXPECT_EQ(log_lines(form), Lines{stopped + "执行时间："});
    EXPECT_EQ(content().row_count(), 1u);
    EXPECT_EQ(form.buttons["按钮3"].caption, "查询nuvokcms sqlite需要改URL的文章");
    EXPECT_TRUE(form.buttons["按钮3"].enabled);
}

TEST_F(UrlTest, RewriteFollowsThePatternAndNestsAfterANewListing) {
    // With the pattern 年/月日/id and the date 2022-03-07, an item without a name uses its id and
    // gives 2022/0307/5, while an existing name takes the place of the id and gives
    // 2022/0307/about.
    add_items({{5, ""}, {6, "about"}});
    query_url_articles(form);
    form.messages.clear();
    rewrite_detail_urls(form);
    EXPECT_EQ(form.messages, Lines{"执行完成了，请核对执行记录^_^"});
    EXPECT_EQ(form.button_history.back(), "url更新到nuvokcms sqlite");
    EXPECT_EQ(form.button_history[form.button_history.size() - 2], "更新中…… (disabled)");
    EXPECT_EQ(log_lines(form), (Lines{"新增1条数据成功。原数据ID为：6执行时间：",
                                      "新增1条数据成功。原数据ID为：5执行时间："}));
    Connection db(path);
    EXPECT_EQ(db.rows("select filename from zq_content order by id"),
              (Rows{{"2022/0307/5"}, {"2022/0307/about"}}));

    rewrite_detail_urls(form);  // the listed rows still hold the old names
    EXPECT_EQ(db.rows("select filename from zq_content order by id"),
              (Rows{{"2022/0307/5"}, {"2022/0307/about"}}));

    // Replace mode leaves only freshly read rows, which now carry the rewritten names. Putting
    // 2022/0307/5 in place of id in html/id.html nests the old path: html/2022/0307/5.html.
    form.checks["选择框4"] = false;
    query_url_articles(form);
    form.texts["编辑框1"] = "html/id.html";
    rewrite_detail_urls(form);
    EXPECT_EQ(db.rows("select filename from zq_content order by id"),
              (Rows{{"html/2022/0307/5.html"}, {"html/2022/0307/about.html"}}));
}

TEST_F(UrlTest, RewriteOfAnUnknownIdSucceedsAndChecksItsInputs) {
    // No item has id 77. The update then changes no row, yet it is logged as a success.
    add_row(content(), {{7, "2022-03-07 09:15:00"}, {8, "77"}});
    rewrite_detail_urls(form);
    EXPECT_EQ(log_lines(form), Lines{"新增1条数据成功。原数据ID为：77执行时间："});
    form.texts["编辑框7"] = folder.file("none.db");
    rewrite_detail_urls(form);
    form.texts["编辑框7"] = "";
    rewrite_detail_urls(form);
    form.texts["编辑框16"] = "";
    rewrite_detail_urls(form);
    EXPECT_EQ(form.messages, (Lines{"执行完成了，请核对执行记录^_^", "sqlite无法正常打开",
                                    "请选择SQlite数据库", "请输入区域代码"}));
    // The two input checks that follow write only messages, so the failed open is still the newest
    // log line.
    EXPECT_EQ(log_lines(form).front(), "sqlite无法正常打开，请检查SQLITE是否被其他软件占用了。执行时间：");
}

}  // namespace
}  // namespace dede::sqlite_target
