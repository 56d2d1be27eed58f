// The writers on real files: categories and content.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "common/text.h"
#include "common/time_text.h"
#include "sqlite_target/sqlite_operations.h"
#include "writer_fixture.h"

namespace dede::sqlite_target {
namespace {

// Text that a careless statement builder would break on.
const std::string kTrickyText =
    "It's a \"test\" \\ 反斜杠\\n\r\nline 2\t😀 한국어 ©®™ '' ; drop table zq_content; --";

// ---- categories ----

TEST_F(WriterTest, CategoriesAreWrittenWithOneRunTime) {
    // The four rows cover the mapping of channel and page kind to mcode: channel 1 gives 2,
    // channel 2 gives 3, channel 6 gives 2, and page kind 1 gives 1 whatever its channel here. The
    // name comes with its quote doubled and must be stored as a single one.
    add_category(list(kCategoryList), "1", "新闻''s", "1", "0");
    add_category(list(kCategoryList), "2", "图集", "2", "0");
    add_category(list(kCategoryList), "3", "关于", "1", "1");
    add_category(list(kCategoryList), "6", "商品", "6", "0");
    create_categories(form);
    // A run without failures reports no counts; the failing runs below add a second line with
    // them.
    EXPECT_EQ(form.messages, Lines{"执行完成了，请检查执行记录核对^_^"});
    EXPECT_EQ(
        log_lines(form),
        (Lines{"新增1条分类成功。原分类ID为：6执行时间：", "新增1条分类成功。原分类ID为：3执行时间：",
               "新增1条分类成功。原分类ID为：2执行时间：", "新增1条分类成功。原分类ID为：1执行时间："}));
    EXPECT_EQ(form.texts["执行记录"], form.log().text());
    // id is numbered by the table while scode keeps the source id, so source category 6 becomes
    // row 4. Page kind 1 takes cover.html as its content template and has no list template. typeof
    // proves that sorting is stored as a number, not as text.
    auto rows = nuvok_shows(db().rows(
        "select id, scode, name, mcode, listtpl, contenttpl, title, sorting, typeof(sorting), gtype, def1 "
        "from zq_content_sort order by id"));
    EXPECT_EQ(rows,
              (Rows{{"1", "1", "新闻's", "2", "list.html", "show.html", "SEO's", "12", "integer", "4", ""},
                    {"2", "2", "图集", "3", "list.html", "show.html", "SEO's", "12", "integer", "4", ""},
                    {"3", "3", "关于", "1", "", "cover.html", "SEO's", "12", "integer", "4", ""},
                    {"4", "6", "商品", "2", "list.html", "show.html", "SEO's", "12", "integer", "4", ""}}));
    // One distinct pair over all rows, together with the equality on the next line, means a single
    // time was used for the whole run.
    EXPECT_EQ(db().value("select count(distinct create_time || update_time) from zq_content_sort"), "1");
    EXPECT_EQ(db().value("select count(*) from zq_content_sort where create_time = update_time"), "4");
}

TEST_F(WriterTest, CategoriesRunTwiceFailEveryRowOfTheSecondRun) {
    add_category(list(kCategoryList), "1", "a", "1", "0");
    add_category(list(kCategoryList), "2", "b", "1", "0");
    create_categories(form);
    create_categories(form);
    const std::string failure =
        "新增1条分类失败，请尝试phpstudy2018，关杀毒，降低mysql版本到5.5以下。原分类ID为：";
    // Newest first: the second run's failures are at 0 and 1, the first run's two successes at 2
    // and 3.
    const Lines lines = log_lines(form);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], failure + "2执行时间：");
    EXPECT_EQ(lines[1], failure + "1执行时间：");
    EXPECT_EQ(db().value("select count(*) from zq_content_sort"), "2");
}

TEST_F(WriterTest, CategoriesWithoutAFileFailEveryRowAndStillFinish) {
    // The path lies in the test's folder but nothing creates it. The run must fail each row and
    // must not leave an empty database behind, as opening with a create flag would.
    const std::string missing = folder.file("none.db");
    form.texts["编辑框7"] = missing;
    add_category(list(kCategoryList), "1", "a", "1", "0");
    add_category(list(kCategoryList), "2", "b", "1", "0");
    create_categories(form);
    EXPECT_EQ(log_lines(form).size(), 2u);
    // Index 1 is the older line, that of category 1.
    EXPECT_EQ(log_lines(form)[1].rfind("新增1条分类失败", 0), 0u);
    EXPECT_EQ(form.messages, Lines{"执行完成了，请检查执行记录核对^_^\n成功0条，失败2条，请核对执行记录"});
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(WriterTest, CategoryInputChecksComeInOrder) {
    // Both boxes are empty and so is the category list; filling one thing at a time shows which
    // check comes first: region code, then file, then list. A refused run writes nothing to the
    // log.
    form.texts["编辑框16"] = "";
    form.texts["编辑框7"] = "";
    create_categories(form);
    form.texts["编辑框16"] = "cn";
    create_categories(form);
    form.texts["编辑框7"] = path;
    create_categories(form);
    EXPECT_EQ(form.messages,
              (Lines{"请输入区域代码", "请选择要导入的SQlite数据库", "请先查出织梦的分类信息！"}));
    EXPECT_EQ(form.log().text(), "");
}

// ---- content ----

TEST_F(WriterTest, ContentPairsCategoriesAndKeepsIdsAndTimes) {
    // The two boxes pair by position: 5 goes to 12 and 9 to 13. Row 103 has category 4, which is
    // not listed, and ends up with 13, the target of row 102 before it.
    form.texts["编辑框14"] = "5,9";
    form.texts["编辑框15"] = "12,13";
    // With this box on, the source ids become the table's ids; the next test leaves it off and
    // gets 1 and 2.
    form.checks["选择框3"] = true;
    // Both names are const char*, so the id is compared through std::string, by text and not by
    // pointer. Row 102 is staged with 0 clicks and must be stored with 1 visit.
    for (auto [category, id] : {std::pair{"5", "101"}, {"9", "102"}, {"4", "103"}, {"5", "104"}})
        add_content(list(kContentList), category, id, id == std::string("102") ? "0" : "57");
    import_content(form);
    EXPECT_EQ(form.messages, Lines{"执行完成了，请核对执行记录^_^"});
    EXPECT_EQ(log_lines(form), (Lines{ok_line("104"), ok_line("103"), ok_line("102"), ok_line("101")}));
    EXPECT_EQ(
        db().rows("select id, scode, visits, create_time, date, update_time from zq_content order by id"),
        (Rows{{"101", "12", "57", "2020-01-02 03:04:05", "2021-06-07 08:09:10", "2021-06-07 08:09:10"},
              {"102", "13", "1", "2020-01-02 03:04:05", "2021-06-07 08:09:10", "2021-06-07 08:09:10"},
              {"103", "13", "57", "2020-01-02 03:04:05", "2021-06-07 08:09:10", "2021-06-07 08:09:10"},
              {"104", "12", "57", "2020-01-02 03:04:05", "2021-06-07 08:09:10", "2021-06-07 08:09:10"}}));
    // The columns the first query left out: staged cells land in their own columns, and values
    // with no staged cell, such as the colour, author, source and sorting, are the writer's
    // defaults.
    EXPECT_EQ(
        db().rows("select acode, subscode, title, titlecolor, subtitle, filename, author, source, outlink, "
                  "ico, pics, content, tags, enclosure, keywords, description, sorting, status, istop, "
                  "isrecommend, isheadline, likes, oppose, create_user, update_user, gtype, gid, gnote, "
                  "picstitle from zq_content where id = 101"),
        (Rows{{"cn",
               "",
               "标题",
               "#333333",
               "short",
               "file101",
               "admin",
               "本站",
               "",
               "/thumb.jpg",
               "/a.jpg,/b.jpg",
               "正文",
               "",
               "http://dl",
               "kw",
               "desc",
               "255",
               "1",
               "0",
               "0",
               "0",
               "0",
               "0",
               "admin",
               "admin",
               "4",
               "",
               "",
               ""}}));
    // The button is disabled while rows are written and gets its caption back at the end; events
    // are processed once per row, here 4 times.
    EXPECT_EQ(form.button_history, (Lines{"导入中…… (disabled)", "导入数据到SQLITE"}));
    EXPECT_EQ(form.events_processed, 4);
}

TEST_F(WriterTest, ContentWithoutKeptIdsAndTimesStartsAtOneAfterAReset) {
    // Switches off the source times, so the staged 2020 and 2021 values must not show up in any of
    // the three time columns.
    form.checks["选择框2"] = false;
    form.texts["编辑框15"] = "12";
    reset_content_table(form);
    add_content(list(kContentList), "5", "101");
    add_content(list(kContentList), "5", "102");
    // The two clock readings bracket the run. The times are compared as text, which works because
    // this date format sorts in time order.
    const std::string before = standard_time_text(current_local_time());
    import_content(form);
    const std::string after = standard_time_text(current_local_time());
    auto rows = db().rows("select id, scode, create_time, date, update_time from zq_content order by id");
    // Stops here on a wrong count, since the lines below index both rows.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], "1");
    EXPECT_EQ(rows[1][0], "2");
    for (const auto& row : rows) {
        EXPECT_EQ(row[1], "");  // 编辑框14 empty: nothing matches
        for (std::size_t c = 2; c < 5; ++c) {
            EXPECT_GE(row[c], before);
            EXPECT_LE(row[c], after);
        }
    }
}

TEST_F(WriterTest, ContentWithAnExistingIdFailsThatRowOnly) {
    form.texts["编辑框15"] = "12";
    form.checks["选择框3"] = true;
    // The first run puts id 7 in the table, so the second run's row 7 collides while 6 and 8
    // around it must still go in.
    add_content(list(kContentList), "5", "7");
    import_content(form);
    list(kContentList).clear();
    add_content(list(kContentList), "5", "6");
    add_content(list(kContentList), "5", "7");
    add_content(list(kContentList), "5", "8");
    import_content(form);
    // The form keeps its log across runs: the last entry is the first run's success for 7.
    EXPECT_EQ(log_lines(form), (Lines{ok_line("8"), failed_line("7"), ok_line("6"), ok_line("7")}));
    // The inner query fixes the order, which group_concat alone does not promise.
    EXPECT_EQ(db().value("select group_concat(id) from (select id from zq_content order by id)"), "6,7,8");
}

TEST_F(WriterTest, ContentWhoseCategoryHasNoPartnerIsNotWritten) {
    // Two source categories but one target: 5 goes to 12, and 9 has no partner.
    form.texts["编辑框14"] = "5,9";
    form.texts["编辑框15"] = "12";
    add_content(list(kContentList), "5", "1");
    add_content(list(kContentList), "9", "2");
    add_content(list(kContentList), "4", "3");  // follows the unpaired row
    add_content(list(kContentList), "5", "4");
    import_content(form);
    const std::string gap =
        "新增1条数据失败，DEDE分类ID 9 "
        "在NUVOKCMS分类ID中没有对应位置的分类ID，未写入，请补全分类ID。原数据ID为：";
    // Row 3 fails with category 9 in its line, not its own 4: an unlisted category takes over the
    // state of the row before. Row 4, category 5, is matched again and written.
    EXPECT_EQ(log_lines(form), (Lines{ok_line("4"), gap + "3执行时间：", gap + "2执行时间：", ok_line("1")}));
    EXPECT_EQ(db().value("select group_concat(scode) from zq_content"), "12,12");
    EXPECT_EQ(form.messages, Lines{"执行完成了，请核对执行记录^_^\n成功2条，失败2条，请核对执行记录"});
}

TEST_F(WriterTest, TextsReadBackByteForByte) {
    form.texts["编辑框15"] = "12";
    // A quote and one backslash, to see how the region code is escaped.
    form.texts["编辑框16"] = "c'n\\";
    // Quote-doubled columns hold the doubled text; the others hold it as read.
    const std::string doubled = double_single_quotes(kTrickyText);
    // The enclosure is one address: a line break would start a second one.
    const std::string one_line = replace_all(kTrickyText, "\r\n", " ", true);
    // Columns 1 to 4 are the quote-doubled ones. Columns 7 and 9, the times, are not set, which is
    // why the source times are switched off below.
    add_row(list(kContentList), {{0, "5"},
                                 {1, doubled},
                                 {2, doubled},
                                 {3, doubled},
                                 {4, doubled},
                                 {5, kTrickyText},
                                 {6, kTrickyText},
                                 {8, "1"},
                                 {10, one_line},
                                 {12, kTrickyText},
                                 {13, kTrickyText}});
    form.checks["选择框2"] = false;
    import_content(form);
    ASSERT_EQ(log_lines(form), Lines{ok_line("1")});
    // The column order counts: index 6 is the enclosure, which is compared with the one-line text,
    // and acode comes last, outside the loop. That the table can be read at all shows the DROP in
    // the text was never run.
    const auto row = db().rows(
        "select title, content, keywords, description, pics, ico, enclosure, filename, "
        "subtitle, acode from zq_content");
    ASSERT_EQ(row.size(), 1u);
    // Stored as NuvokCMS's back office keeps it, so that its pages show the text as it was.
    for (std::size_t c = 0; c < 9; ++c)
        EXPECT_EQ(nuvok_shows(row[0][c]), c == 6 ? one_line : kTrickyText) << c;
    // Compared as stored, without nuvok_shows: the quote has become an entity and the single
    // backslash two.
    EXPECT_EQ(row[0][9], "c&#039;n\\\\");
}

TEST_F(WriterTest, ContentInputChecksAndAFileThatDoesNotOpen) {
    // prepare_form leaves 编辑框15 unset, so the target category is asked for first, then the region
    // code, then the file.
    form.texts["编辑框16"] = "";
    form.texts["编辑框7"] = "";
    import_content(form);
    form.texts["编辑框15"] = "1";
    import_content(form);
    form.texts["编辑框16"] = "cn";
    import_content(form);
    // Unlike the category run, which fails row by row, a file that does not open ends the content
    // run with one message and one log line.
    form.texts["编辑框7"] = folder.file("none.db");
    add_content(list(kContentList), "5", "1");
    import_content(form);
    EXPECT_EQ(form.messages, (Lines{"请输入导入的NUVOKCMS分类的ID", "请输入区域代码",
                                    "请选择要导入的SQlite数据库", "sqlite无法正常打开"}));
    EXPECT_EQ(log_lines(form), Lines{"sqlite无法正常打开，请检查SQLITE是否被其他软件占用了。执行时间："});
    // The run stops before it touches the button or the log box. The box is looked up with count
    // because [] would create the entry.
    EXPECT_TRUE(form.button_history.empty());
    EXPECT_EQ(form.texts.count("执行记录"), 0u);
}

TEST_F(WriterTest, FileHeldByAnotherProgramFailsEveryRowAndTheRunEnds) {
    form.texts["编辑框15"] = "12";
    add_content(list(kContentList), "5", "1");
    add_content(list(kContentList), "5", "2");
    // A writer holds the file from the start; a reader's shared lock lets the
    // rows go in but keeps the commit out, so no success line may stay.
    for (const char* hold : {"BEGIN IMMEDIATE", "BEGIN; select count(*) from zq_content;"}) {
        // Both rounds share the form, so the log and messages start afresh and each comparison
        // covers one kind of lock.
        form.log() = ExecutionLog();
        form.messages.clear();
        Connection holder(path);
        holder.exec(hold);
        import_content(form);
        // Released only after the import has returned, so the lock outlasts any waiting the writer
        // does.
        holder.exec("ROLLBACK");
        EXPECT_EQ(log_lines(form), (Lines{failed_line("2"), failed_line("1")})) << hold;
        EXPECT_EQ(db().value("select count(*) from zq_content"), "0") << hold;
        EXPECT_EQ(form.messages, Lines{"执行完成了，请核对执行记录^_^\n成功0条，失败2条，请核对执行记录"});
        // The button must come back even when no row was written.
        EXPECT_EQ(form.buttons["按钮8"].caption, "导入数据到SQLITE");
        EXPECT_TRUE(form.buttons["按钮8"].enabled);
    }
}

TEST_F(WriterTest, FileHeldBrieflyIsWaitedFor) {
    form.texts["编辑框15"] = "12";
    add_content(list(kContentList), "5", "1");
    Connection holder(path);
    holder.exec("BEGIN IMMEDIATE");
    // The lock goes after 300 ms, so the writer has to wait at least that long before it gives up.
    // The main thread leaves holder alone until the join.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        holder.exec("ROLLBACK");
    });
    import_content(form);
    // Must come before holder and release go out of scope: the thread uses holder by reference,
    // and destroying a thread that was not joined ends the program.
    release.join();
    EXPECT_EQ(log_lines(form), Lines{ok_line("1")});
}

TEST_F(WriterTest, ManyRowsAreAllWrittenAcrossCommits) {
    form.texts["编辑框15"] = "12";
    form.checks["选择框3"] = true;
    // Ids are kept, so the later 17 meets the one committed with the first thousand.
    for (int id = 1; id <= 2345; ++id) add_content(list(kContentList), "5", std::to_string(id));
    add_content(list(kContentList), "5", "17");  // a duplicate in the third batch
    // Starts false so that the test also fails if the callback never gets to the 1500th event.
    bool outside_transaction_seen = false;
    // At event 1500 the first 1000 rows are committed and the rest sit in an open transaction, so
    // another connection counts exactly 1000. That connection is a temporary, closed before the
    // import goes on; left reading, it could keep the next commit out.
    form.on_process_events = [&] {
        // Another connection sees committed rows while the import runs.
        if (form.events_processed == 1500)
            outside_transaction_seen = Connection(path).value("select count(*) from zq_content") == "1000";
    };
    import_content(form);
    EXPECT_TRUE(outside_transaction_seen);
    EXPECT_EQ(db().value("select count(*) from zq_content"), "2345");
    const Lines lines = log_lines(form);
    // 2345 rows plus the duplicate. The order must hold across the commits: the duplicate, staged
    // last, is on top, and row 1 is at the end.
    ASSERT_EQ(lines.size(), 2346u);
    EXPECT_EQ(lines[0], failed_line("17"));
    EXPECT_EQ(lines[1], ok_line("2345"));
    EXPECT_EQ(lines.back(), ok_line("1"));
    EXPECT_EQ(form.messages, Lines{"执行完成了，请核对执行记录^_^\n成功2345条，失败1条，请核对执行记录"});
}

}  // namespace
}  // namespace dede::sqlite_target
