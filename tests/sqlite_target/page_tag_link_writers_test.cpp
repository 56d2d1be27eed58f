// The writers on real files: single pages, tags, links, and the failure line
// of each writer.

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

// ---- single pages ----

TEST_F(WriterTest, SinglePagesAreWrittenTwiceWithNewIds) {
    // The lists hold text already escaped for SQL: the doubled quote in this title reaches the
    // table as a single one. The row added after it leaves column 2 out, so a page without text is
    // written too.
    add_row(list(kContentList),
            {{0, "3"}, {1, "关于''我们"}, {2, "文本"}, {7, "2022-10-25 14:03:09"}, {8, "3"}});
    add_row(list(kContentList), {{0, "404"}, {1, "联系"}, {7, "2022-10-25 14:03:09"}, {8, "404"}});
    import_single_pages(form);
    // A second run adds the pages again and replaces nothing, which gives the ids 1 and 2, then 3
    // and 4. The numbers 3 and 404 from the list end up in scode and not in id.
    import_single_pages(form);
    // The log has its newest line first, so the front belongs to the last row written, 404.
    EXPECT_EQ(log_lines(form).front(), ok_line("404"));
    EXPECT_EQ(
        nuvok_shows(
            db().rows("select id, scode, title, visits, date, create_time, update_time from zq_content "
                      "order by id")),
        (Rows{{"1", "3", "关于'我们", "26", "2022-10-25 14:03:09", "2022-10-25 14:03:09",
               "2022-10-25 14:03:09"},
              {"2", "404", "联系", "26", "2022-10-25 14:03:09", "2022-10-25 14:03:09", "2022-10-25 14:03:09"},
              {"3", "3", "关于'我们", "26", "2022-10-25 14:03:09", "2022-10-25 14:03:09",
               "2022-10-25 14:03:09"},
              {"4", "404", "联系", "26", "2022-10-25 14:03:09", "2022-10-25 14:03:09",
               "2022-10-25 14:03:09"}}));
    EXPECT_EQ(form.button_history.back(), "单页栏目导入数据到SQLITE");
}

TEST_F(WriterTest, SinglePagesWithoutKeptTimesUseOneTimePerRow) {
    // With this box off, the time in column 7 is ignored. The test before leaves it as
    // prepare_form sets it and gets the list's time in all three time columns.
    form.checks["选择框2"] = false;
    add_row(list(kContentList), {{0, "3"}, {1, "p"}, {7, "2000-01-01 00:00:00"}, {8, "3"}});
    import_single_pages(form);
    // Checks the current time without knowing it: the three columns must agree with each other,
    // and must differ from the time in the list.
    EXPECT_EQ(
        db().value("select count(*) from zq_content where date = create_time and date = update_time and "
                   "date <> '2000-01-01 00:00:00'"),
        "1");
}

// ---- tags and links ----

TEST_F(WriterTest, EachItemEndsWithAllItsTagsAndAnIdWithoutItemFails) {
    form.texts["编辑框15"] = "12";
    // Keeps the article's number 42 as its id in zq_content. update_tags looks items up by that
    // id, so the tags below would otherwise find nothing.
    form.checks["选择框3"] = true;
    add_content(list(kContentList), "5", "42");
    import_content(form);
    // The unknown id 999 stands between two tags of 42 on purpose: the failure must neither end
    // the run nor make the writer lose the tag a, which was collected before it.
    for (const auto& [id, tag] : std::vector<std::pair<std::string, std::string>>{
             {"42", "a"}, {"999", "x"}, {"42", "b"}, {"42", "c''s 标签"}})
        add_row(list(kTagList), {{0, id}, {1, tag}});
    const std::string tagged = "更新1条tags成功。原数据ID为：42执行时间：";
    // Newest line first, so this reads from the last row back to the first: the third tag, the
    // second, the failed 999, then a.
    const Lines expected{
        tagged, tagged,
        "更新1条tags失败，NUVOKCMS中没有ID为999的内容，请先勾选“使用原文章ID”导入文章。执行时间：", tagged};
    // The log also holds the line from import_content and, after the second run, the lines of the
    // first, so the newest four are compared. The minimum keeps the end inside a shorter log, so
    // that a missing line fails the comparison.
    const auto newest_lines = [&] {
        const Lines lines = log_lines(form);
        return Lines(lines.begin(), lines.begin() + std::min<std::size_t>(lines.size(), 4));
    };
    update_tags(form);
    EXPECT_EQ(nuvok_shows(db().value("select tags from zq_content where id = 42")), "a,b,c's 标签");
    EXPECT_EQ(newest_lines(), expected);
    // Run again: the same values still find their item.
    update_tags(form);
    // The second run replaces the item's tags and does not append to them, or the value would
    // become a,b,c's 标签 twice over.
    EXPECT_EQ(newest_lines(), expected);
    EXPECT_EQ(nuvok_shows(db().value("select tags from zq_content where id = 42")), "a,b,c's 标签");
    EXPECT_EQ(form.button_history.back(), "更新tags到NUVOKCMS SQLITE");
    // Counts rows of the list, not items: the three tags of 42 make three successes.
    EXPECT_EQ(form.messages.back(), "执行完成了，请核对执行记录^_^\n成功3条，失败1条，请核对执行记录");
}

TEST_F(WriterTest, TagsOnAFileWithoutContentTableFail) {
    // The temporary connection ends with this statement, so it is not open when the writer runs. A
    // missing table takes the general failure line, unlike an id that is not found.
    Connection(path).exec("drop table zq_content");
    add_row(list(kTagList), {{0, "1"}, {1, "a"}});
    update_tags(form);
    EXPECT_EQ(
        log_lines(form),
        Lines{
            "更新1条tags失败，请尝试phpstudy2018，关杀毒，降低mysql版本到5.5以下。原数据ID为：1执行时间："});
}

// ---- every writer's failure line ----

TEST_F(WriterTest, EachWriterTellsItsFailureLine) {
    // Dropping the three tables lets each writer open the file as usual and fail only when it
    // reaches its table.
    Connection(path).exec("drop table zq_content_sort; drop table zq_content; drop table zq_link");
    struct Case {
        const char* name;
        void (*run)(Form&);
        std::string_view list;
        std::string line;
    };
    // Links have no number of their own in the list, so their failure line ends with an empty id.
    const Case cases[] = {
        {"create_categories", create_categories, kCategoryList,
         "新增1条分类失败，请尝试phpstudy2018，关杀毒，降低mysql版本到5.5以下。原分类ID为：3执行时间："},
        {"import_content", import_content, kContentList, failed_line("41")},
        {"import_single_pages", import_single_pages, kContentList, failed_line("41")},
        {"update_tags", update_tags, kTagList,
         "更新1条tags失败，请尝试phpstudy2018，关杀毒，降低mysql版本到5.5以下。原数据ID为：41执行时间："},
        {"import_links", import_links, kLinkList, failed_line("")},
        {"rewrite_detail_urls", rewrite_detail_urls, kContentList, failed_line("41")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new form for each writer gives it an empty log and empty lists. With one row added
        // below, exactly one log line is expected, whatever the writers before it did.
        MemoryForm f;
        testing::prepare_form(f, path);
        f.texts["编辑框15"] = "12";
        StagingList& rows = f.staging_list(c.list);
        if (c.list == kCategoryList) add_category(rows, "3", "n", "1", "0");
        if (c.list == kContentList) add_content(rows, "5", "41");
        if (c.list == kTagList) add_row(rows, {{0, "41"}, {1, "a"}});
        if (c.list == kLinkList) add_row(rows, {{0, "n"}, {1, "http://a.example/"}});
        c.run(f);
        EXPECT_EQ(log_lines(f), Lines{c.line});
    }
}

TEST_F(WriterTest, LinksAlwaysGetAreaCodeCn) {
    // The area code box still has to be filled, but its value is not used for links: the row is
    // stored with cn, not en.
    form.texts["编辑框16"] = "en";
    add_row(list(kLinkList), {{0, "Tom's 网站"}, {1, "http://a.com/?x=''y''"}, {2, "/logo.png"}});
    import_links(form);
    EXPECT_EQ(log_lines(form), Lines{"新增1条数据成功。原数据ID为：执行时间："});
    // SQLite gives 1 for a comparison that holds, so the last column shows that both times are the
    // same without naming the time.
    EXPECT_EQ(
        nuvok_shows(db().rows("select acode, gid, name, link, logo, sorting, create_user, update_user, "
                              "create_time = update_time from zq_link")),
        (Rows{{"cn", "1", "Tom's 网站", "http://a.com/?x='y'", "/logo.png", "255", "admin", "admin", "1"}}));
}

TEST_F(WriterTest, LinksWithoutALinkTableFailEachRow) {
    Connection(path).exec("drop table zq_link");
    add_row(list(kLinkList), {{0, "a"}});
    add_row(list(kLinkList), {{0, "b"}});
    // The first failure does not end the run: the second row is tried as well, and both are
    // counted in the closing message.
    import_links(form);
    EXPECT_EQ(log_lines(form), (Lines{failed_line(""), failed_line("")}));
    EXPECT_EQ(form.messages, Lines{"执行完成了，请核对执行记录^_^\n成功0条，失败2条，请核对执行记录"});
}

TEST_F(WriterTest, TagAndLinkInputChecks) {
    form.texts["编辑框16"] = "";
    update_tags(form);
    import_links(form);
    form.texts["编辑框16"] = "cn";
    form.texts["编辑框7"] = "";
    update_tags(form);
    import_links(form);
    // Four messages and no closing count: with a box empty, the writers return before they work
    // through their lists.
    EXPECT_EQ(form.messages, (Lines{"请输入区域代码", "请输入区域代码", "请选择要导入的SQlite数据库",
                                    "请选择要导入的SQlite数据库"}));
}

}  // namespace
}  // namespace dede::sqlite_target
