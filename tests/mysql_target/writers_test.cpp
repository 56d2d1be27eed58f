// The writers: categories, content, single pages, tags and friend links.

#include "mysql_target/table_statements.h"
#include "mysql_target/target_connection.h"
#include "mysql_target/target_db_test.h"
#include "support/nuvok_shows.h"
#include "target_rows/content_rows.h"

namespace dede::testing {
namespace {

using Rows = std::vector<std::vector<std::string>>;
using namespace mysql_target;

// Closes the content, single-page, tag and link runs. Category runs end with the same words
// without the full stop, so their test spells them out. A run with failed rows appends its counts
// on a second line.
constexpr const char* kDone = "执行完成了，请核对执行记录。^_^";
// The item id follows this prefix. Friend links have no id, so their lines end at the colon.
constexpr const char* kContentAdded = "新增1条内容成功。原内容ID为：";
constexpr const char* kContentFailed =
    "新增1条内容失败，或者数据库被杀毒挡住了无法写入数据，可以尝试暂时卸载杀毒。原内容ID为：";

// The line above a row whose values the server cut, before the columns.
constexpr const char* kCutValues =
    "上一条写入成功，但以下字段的值无法完整存入NUVOKCMS MYSQL（过长、字符不支持或格式不符），"
    "已被mysql截断或改动，请手工核对：";

// One refused input: the boxes emptied on top of an otherwise filled form, and the single message
// that must answer it.
struct Check {
    const char* name;
    void (*run)(Form&);
    std::vector<const char*> emptied;  // boxes left empty
    const char* message;
};

// The forms point at a port where nothing listens, so a check placed after the connection would
// show up as a different message.
TEST_F(TargetDbTest, InputChecksComeBeforeTheConnection) {
    // The entries also fix the order of the checks: with both 编辑框15 and 编辑框16 empty,
    // import_content must ask for the category ID, and only with the first one filled for the area
    // code. The entry that empties nothing reaches the check for staged categories, because the
    // new form's lists have no rows.
    const Check checks[] = {
        {"create_categories", create_categories, {"编辑框16"}, "请输入区域代码"},
        {"create_categories", create_categories, {}, "请先查出织梦的分类信息！"},
        {"import_content", import_content, {"编辑框15", "编辑框16"}, "请输入导入的NUVOKCMS分类的ID"},
        {"import_content", import_content, {"编辑框16"}, "请输入区域代码"},
        {"import_single_pages", import_single_pages, {"编辑框16"}, "请输入区域代码"},
        {"update_tags", update_tags, {"编辑框16"}, "请输入区域代码"},
        {"import_links", import_links, {"编辑框16"}, "请输入区域代码"},
        {"query_url_articles", query_url_articles, {"编辑框2"}, "请输入nuvokcms分类ID号"},
        {"rewrite_detail_urls", rewrite_detail_urls, {"编辑框1"}, "请输入url格式"},
    };
    for (const Check& check : checks) {
        SCOPED_TRACE(check.name);
        MemoryForm f = make_target_form(db);
        f.texts["编辑框24"] = unused_port();  // a connection attempt would show its own message
        // Filled for all entries, so that just the boxes an entry empties can cause the refusal.
        f.texts["编辑框15"] = "12";
        f.texts["编辑框2"] = "12";
        for (const char* box : check.emptied) f.texts[box] = "";
        check.run(f);
        EXPECT_EQ(f.messages, std::vector<std::string>{check.message});
        EXPECT_TRUE(f.log().text().empty());
        // No caption change means the run was refused before it marked its button as busy.
        EXPECT_TRUE(f.button_history.empty());
    }
}

// Every writer whose table is missing: one exact failure line per row.
TEST_F(TargetDbTest, EachWriterTellsItsFailureLine) {
    // The fixture's constructor made these two tables. Dropping them leaves the server reachable,
    // so the failures come from the statements for the rows and not from the connection.
    db.run("DROP TABLE zq_content_sort");
    db.run("DROP TABLE zq_content");  // zq_link was never made
    struct Case {
        const char* name;
        void (*run)(Form&);
        std::string_view list;
        std::vector<std::string> cells;
        // The expected log line without its time, which the comparison below appends.
        std::string line;
    };
    // The first cell is the category, the ninth the item id; 41 is what the failure lines must end
    // with.
    const std::vector<std::string> content_cells = {"5", "t", "b", "", "", "", "", "", "41"};
    const Case cases[] = {
        {"create_categories",
         create_categories,
         kCategoryList,
         {"3", "0", "n", "1", "0"},
         "新增1条分类失败，请尝试phpstudy2018，关杀毒，降低mysql版本到5.5以下，可以尝试暂时卸载杀毒。"
         "原分类ID为：3"},
        {"import_content", import_content, kContentList, content_cells, kContentFailed + std::string("41")},
        {"import_single_pages", import_single_pages, kContentList, content_cells,
         kContentFailed + std::string("41")},
        {"update_tags",
         update_tags,
         kTagList,
         {"41", "a"},
         "更新1条tags失败，请尝试phpstudy2018，关杀毒，降低mysql版本到5.5以下。原内容ID为：41"},
        {"import_links", import_links, kLinkList, {"n", "http://a.example/", ""}, kContentFailed},
        {"rewrite_detail_urls", rewrite_detail_urls, kContentList, content_cells,
         kContentFailed + std::string("41")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new form starts with an empty log. With the old one, the exact comparison below would
        // also see the lines of the cases before.
        form = make_target_form(db);
        // import_content refuses to start without a category ID, so the box must be filled for the
        // run to reach its row.
        form.texts["编辑框15"] = "12";
        add_row(c.list, c.cells);
        c.run(form);
        // The whole log is compared, not just its first line: one staged row must leave one line
        // and nothing else.
        EXPECT_EQ(form.log().text(), c.line + "执行时间：" + kLogTime);
    }
}

// The port is well formed but closed, so the input checks pass and the failure arises from the
// connection attempt itself.
TEST_F(TargetDbTest, AServerOutOfReachGivesOnlyTheConnectionFailure) {
    const std::pair<const char*, void (*)(Form&)> writers[] = {{"create_categories", create_categories},
                                                               {"import_content", import_content},
                                                               {"import_single_pages", import_single_pages},
                                                               {"update_tags", update_tags},
                                                               {"import_links", import_links},
                                                               {"query_url_articles", query_url_articles},
                                                               {"rewrite_detail_urls", rewrite_detail_urls}};
    for (const auto& [name, run] : writers) {
        SCOPED_TRACE(name);
        MemoryForm f = make_target_form(db);
        f.texts["编辑框24"] = unused_port();
        f.texts["编辑框15"] = "12";
        f.texts["编辑框2"] = "12";
        // One row in each of the four lists, so that no run can end early for want of rows;
        // create_categories, for one, stops at an empty list before it connects.
        for (const char* list :
             {kCategoryList.data(), kContentList.data(), kTagList.data(), kLinkList.data()})
            f.staging_list(list).add_row();
        run(f);
        EXPECT_EQ(f.messages, std::vector<std::string>{kClosedPortMessage});
        // The row staged for the writer must not add a failure line of its own: the connection
        // failure stands alone in the log.
        EXPECT_EQ(f.log().text(), kClosedPortLog);
        EXPECT_TRUE(f.button_history.empty());  // the button keeps its caption
        EXPECT_FALSE(f.texts.count("执行记录"));
    }
}

// Refused before anything is connected: "abc" would read as 0, the client
// library's default port, and a cut password would be tried as another one.
TEST_F(TargetDbTest, ARefusedPortOrPasswordIsToldBeforeConnecting) {
    // The explicit length 9 matters: seven characters, the NUL and the "x". Built from the literal
    // alone, the string would end at the NUL and the value under test would be lost.
    const std::pair<const char*, std::string> boxes[] = {
        {"编辑框24", "abc"}, {"编辑框24", "0"}, {"编辑框21", std::string("test-pw\0x", 9)}};
    // A reset, a writer, the URL query and the URL rewrite, so that the refusal is seen to hold
    // beyond the row writers.
    const std::pair<const char*, void (*)(Form&)> operations[] = {
        {"reset_content_table", reset_content_table},
        {"import_content", import_content},
        {"query_url_articles", query_url_articles},
        {"rewrite_detail_urls", rewrite_detail_urls}};
    for (const auto& [box, text] : boxes) {
        for (const auto& [name, run] : operations) {
            SCOPED_TRACE(std::string(box) + " " + name);
            MemoryForm f = make_target_form(db);
            f.texts[box] = text;
            f.texts["编辑框15"] = "12";
            f.texts["编辑框2"] = "12";
            // With a row staged and both category boxes filled, the port or password is the one
            // input left to refuse.
            f.staging_list(kContentList).add_row();
            run(f);
            const std::string_view refusal =
                box == std::string("编辑框24") ? kTargetPortRefused : kTargetPasswordRefused;
            EXPECT_EQ(f.messages, std::vector<std::string>{std::string(refusal)});
            EXPECT_TRUE(f.log().text().empty());
            EXPECT_TRUE(f.button_history.empty());
        }
    }
}

// Writes three categories that differ in page kind and in how many cells are filled, reads back
// the stored columns, then repeats the run to see the codes collide.
TEST_F(TargetDbTest, CategoriesOnAStrictServer) {
    // The test server keeps MariaDB's strict default, where these INSERTs
    // would fail without the session's own sql_mode.
    ASSERT_NE(db.value("SELECT @@GLOBAL.sql_mode").find("STRICT_TRANS_TABLES"), std::string::npos);
    // id, parent, name, channel type, page kind (quote-doubled), directory,
    // SEO title, keywords, description, cover/list/article templates, sorting,
    // additional name, picture.
    add_row(kCategoryList, {"1", "0", "新闻''中心", "1", "0", "news", "it's", "k1", "ends with \\",
                            "cover.htm", "list.htm", "article.htm", "50", "副名", "/pic.jpg"});
    // Page kind 1 is the case that changes the templates: the cover template about.htm must land
    // in contenttpl, listtpl stays empty and mcode becomes 1. The two rows of kind 0 get mcode 2
    // with their list and article templates.
    add_row(kCategoryList,
            {"2", "1", "关于我们", "1", "1", "about", "", "", "", "about.htm", "l.htm", "a.htm", "1"});
    // The cells for additional name and picture are not given and stay empty, which must be stored
    // as empty text. The sorting "abc" is no number, to provoke a change by the server.
    add_row(kCategoryList, {"3", "0", "下载", "3", "0", "soft", "", "", "", "", "l.htm", "a.htm", "abc"});
    create_categories(form);

    // The first row mixes two kinds of cell: its name is staged with a doubled quote and its SEO
    // title with a plain one, and both must come back with a single quote. The backslash at the
    // end of the keywords' neighbour, the description, must not swallow the quote that closes the
    // SQL string.
    EXPECT_EQ(nuvok_shows(db.rows(
                  "SELECT acode, mcode, pcode, scode, name, listtpl, contenttpl, status, outlink, subname, "
                  "ico, pic, title, keywords, description, filename, sorting, create_user, update_user, "
                  "def1, def2, def3, gtype, gid, gnote FROM zq_content_sort ORDER BY id")),
              (Rows{{"cn",
                     "2",
                     "0",
                     "1",
                     "新闻'中心",
                     "list.htm",
                     "article.htm",
                     "1",
                     "",
                     "副名",
                     "",
                     "/pic.jpg",
                     "it's",
                     "k1",
                     "ends with \\",
                     "news",
                     "50",
                     "admin",
                     "admin",
                     "",
                     "",
                     "",
                     "4",
                     "",
                     ""},
                    {"cn", "1", "1",     "2", "关于我们", "",      "about.htm", "1", "", "",  "", "", "",
                     "",   "",  "about", "1", "admin",    "admin", "",          "",  "", "4", "", ""},
                    {"cn", "2", "0",    "3", "下载",  "l.htm", "a.htm", "1", "", "",  "", "", "",
                     "",   "",  "soft", "0", "admin", "admin", "",      "",  "", "4", "", ""}}));
    // A count of 1 means that the rows passing the filter share one pair of times. The filter
    // itself drops rows whose two times differ or whose time is a zero date.
    EXPECT_EQ(db.value("SELECT COUNT(DISTINCT create_time, update_time) FROM zq_content_sort "
                       "WHERE create_time = update_time AND create_time > '2000-01-01'"),
              "1");
    // The sort order "abc" became 0: the row is written and the cut is told.
    EXPECT_EQ(log_lines(form),
              (std::vector<std::string>{std::string(kCutValues) + "sorting。原分类ID为：3",
                                        "新增1条分类成功。原分类ID为：3", "新增1条分类成功。原分类ID为：2",
                                        "新增1条分类成功。原分类ID为：1"}));
    EXPECT_EQ(form.messages, std::vector<std::string>{"执行完成了，请核对执行记录^_^"});
    EXPECT_TRUE(log_box_refreshed());
    EXPECT_EQ(form.events_processed, 0);  // categories do not yield
    EXPECT_TRUE(form.button_history.empty());

    // Every code exists now: a second run fails row by row and goes on.
    create_categories(form);
    // The form was not replaced, so the lines of the first run are still below the new ones. Just
    // the top three belong to this run, hence the lower bound on the size.
    const auto lines = log_lines(form);
    ASSERT_GE(lines.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(
            lines[i],
            "新增1条分类失败，请尝试phpstudy2018，关杀毒，降低mysql版本到5.5以下，可以尝试暂时卸载杀毒。"
            "原分类ID为：" +
                std::to_string(3 - i));
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM zq_content_sort"), "3");
    EXPECT_EQ(form.messages.back(), "执行完成了，请核对执行记录^_^\n成功0条，失败3条，请核对执行记录");
}

// Pairs two lists of categories by position, keeps ids and times, then imports the same rows again
// to see that a failing row does not end the run.
TEST_F(TargetDbTest, ContentWithOriginalIdsTimesAndCategoryPairing) {
    // The two lists are matched by position: category 5 goes to 12 and category 9 to 13.
    form.texts["编辑框14"] = "5,9";
    form.texts["编辑框15"] = "12,13";
    // 选择框3 keeps the original ids and 选择框2 the original times; the test after this one sets
    // neither and gets new ids and the current time.
    form.checks["选择框3"] = true;
    form.checks["选择框2"] = true;
    // The click counts cover three cases: "0" is stored as 1, "57" stays 57, and "abc", which is
    // no number, becomes 1 too.
    add_content("5", "五", "", "101", "0");
    add_content("9", "九", "", "102", "57");
    add_content("7", "七", "", "103", "abc");  // not listed: keeps the code of the row before
    import_content(form);

    // The staged publishing time goes to create_time, while date and update_time both take the
    // staged update time.
    EXPECT_EQ(
        db.rows("SELECT id, acode, scode, title, visits, date, create_time, update_time, titlecolor, author, "
                "source, sorting, status, likes, picstitle FROM zq_content ORDER BY id"),
        (Rows{{"101", "cn", "12", "五", "1", "2021-02-04 10:11:12", "2021-02-03 04:05:06",
               "2021-02-04 10:11:12", "#333333", "admin", "本站", "255", "1", "0", ""},
              {"102", "cn", "13", "九", "57", "2021-02-04 10:11:12", "2021-02-03 04:05:06",
               "2021-02-04 10:11:12", "#333333", "admin", "本站", "255", "1", "0", ""},
              {"103", "cn", "13", "七", "1", "2021-02-04 10:11:12", "2021-02-03 04:05:06",
               "2021-02-04 10:11:12", "#333333", "admin", "本站", "255", "1", "0", ""}}));
    EXPECT_EQ(log_lines(form), (std::vector<std::string>{std::string(kContentAdded) + "103",
                                                         std::string(kContentAdded) + "102",
                                                         std::string(kContentAdded) + "101"}));
    // The button is disabled with a busy caption during the run and gets its own caption back at
    // the end.
    EXPECT_EQ(form.button_history, (std::vector<std::string>{"导入中…… (disabled)", "导入NUVOKCMS MYSQL"}));
    // One yield for each of the three rows, unlike the category run, which has none.
    EXPECT_EQ(form.events_processed, 3);
    EXPECT_EQ(form.messages, std::vector<std::string>{kDone});
    EXPECT_TRUE(log_box_refreshed());

    // The same ids again: every row fails on the primary key, none stops the run.
    import_content(form);
    // Six lines: three new failures above the three successes of the first run, so index 0 is item
    // 103 and index 2 is item 101.
    const auto lines = log_lines(form);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], std::string(kContentFailed) + "103");
    EXPECT_EQ(lines[2], std::string(kContentFailed) + "101");
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM zq_content"), "3");
    EXPECT_EQ(form.messages.back(), std::string(kDone) + "\n成功0条，失败3条，请核对执行记录");
}

TEST_F(TargetDbTest, ContentWithoutOriginalIdsOrTimesStartsAtIdOne) {
    form.texts["编辑框15"] = "12";
    add_content("5", "a", "", "101");
    add_content("5", "b", "", "102");
    import_content(form);
    // The comparisons are made in SQL because the run's clock time is not known here. The staged
    // publishing time lies on 2021-02-03, so the last column would be 0 if it had been used.
    const Rows rows =
        db.rows("SELECT id, scode, date = update_time, create_time > '2021-02-04' FROM zq_content");
    EXPECT_EQ(rows, (Rows{{"1", "", "1", "1"}, {"2", "", "1", "1"}}));  // 编辑框14 empty: no code
}

// A category that is listed but has no code at its position is refused, unlike one that is not
// listed at all, which takes the code of the row before.
TEST_F(TargetDbTest, ARowOfACategoryWithoutPartnerCodeIsLoggedNotWritten) {
    // Category 5 pairs with 12; category 9 stands second, where the other list has nothing.
    form.texts["编辑框14"] = "5,9";
    form.texts["编辑框15"] = "12";
    add_content("5", "a", "", "101");
    add_content("9", "b", "", "102");
    add_content("5", "c", "", "103");
    import_content(form);
    // Item 103 comes after the refused row and must still get code 12.
    EXPECT_EQ(db.rows("SELECT title, scode FROM zq_content ORDER BY id"), (Rows{{"a", "12"}, {"c", "12"}}));
    const auto lines = log_lines(form);
    ASSERT_EQ(lines.size(), 3u);
    // The function's text ends with the words that lead in the time, which log_lines cuts off, so
    // they are put back. Index 1 is the middle of three rows in either order.
    EXPECT_EQ(lines[1] + "执行时间：", unpaired_category_log_line("9", "102"));
    EXPECT_EQ(form.messages,
              std::vector<std::string>{std::string(kDone) + "\n成功2条，失败1条，请核对执行记录"});
}

// Values that would end a SQL string early, hide its closing quote or be read as an escape. They
// go through a title, a body and a picture list, and must come back as they were.
TEST_F(TargetDbTest, TrickyValuesReadBackByteForByte) {
    const std::vector<std::string> values{"it's",
                                          "\\",
                                          "ends with \\",
                                          "\\'",
                                          "'); DROP TABLE zq_content; -- ",
                                          "中文\r\n第二行\n",
                                          "\\n \\0",
                                          "%_\t\"x\"",
                                          "''",
                                          "a\\'b\\\\'c",
                                          "繁體 한국어 ©®™"};
    form.texts["编辑框15"] = "12";
    for (std::size_t i = 0; i < values.size(); ++i) {
        add_content("5", values[i], values[i], std::to_string(i + 1));
        // add_content doubles the quotes of title and body, but this cell is staged as it is. The
        // value of two quotes tells the treatments apart: it is staged as four quotes in the title
        // and as two here, and must read back as two from both.
        form.staging_list(kContentList).set_cell(i, content_col::kPictures, values[i]);  // not quote-doubled
    }
    import_content(form);
    // Ids are given in the order of writing, so ORDER BY id returns the rows in the order of the
    // values.
    Rows expected;
    for (const auto& value : values) expected.push_back({value, value, value});
    EXPECT_EQ(nuvok_shows(db.rows("SELECT title, content, pics FROM zq_content ORDER BY id")), expected);
    // A value cut or changed by the server would add a line with another beginning, so this also
    // shows that none was.
    for (const auto& line : log_lines(form)) EXPECT_TRUE(line.starts_with(kContentAdded)) << line;
}

TEST_F(TargetDbTest, ValuesCutByTheServerAreToldAboveTheirSuccessLine) {
    form.texts["编辑框15"] = "12";
    // Whole rows before and after: every row raises a warning for picstitle,
    // which it leaves out; only the middle one raises more.
    add_content("5", "plain", "", "7");
    // Four-byte characters go in as references, which NuvokCMS shows as the characters.
    add_content("5", "emoji 😀 here", "正文 😀", "8");
    // 19 characters, 300 times "x" and 4 more make 323, well over the 100 that the column holds.
    const std::string link = "http://example.com/" + std::string(300, 'x') + ".zip";
    // Row 1 is the middle one, the last row staged so far.
    form.staging_list(kContentList).set_cell(1, content_col::kDownload, link);
    add_content("5", "plain", "", "9");
    import_content(form);
    // Read without nuvok_shows on purpose, to see the references as they are stored. The link
    // keeps its first 100 characters.
    EXPECT_EQ(db.rows("SELECT title, content, enclosure FROM zq_content ORDER BY id"),
              (Rows{{"plain", "", ""},
                    {"emoji &#x1F600; here", "正文 &#x1F600;", link.substr(0, 100)},
                    {"plain", "", ""}}));
    // Four lines for three rows: the notice stands directly above the success line of item 8, and
    // the warnings about picstitle leave no line.
    EXPECT_EQ(log_lines(form),
              (std::vector<std::string>{std::string(kContentAdded) + "9",
                                        std::string(kCutValues) + "enclosure（最长100个字符）。原内容ID为：8",
                                        std::string(kContentAdded) + "8", std::string(kContentAdded) + "7"}));
}

// Imports the same staged page twice, first with the current time and then with its own, and finds
// two separate items.
TEST_F(TargetDbTest, SinglePages) {
    add_row(kContentList,
            {"2", "关于''我们", "<p>it''s \\ 中文</p>", "关键", "描述", "", "", "2020-01-02 03:04:05", "2"});
    // With the box off the last selected column must be 0, with it on 1; the date equals both
    // other times in either case.
    form.checks["选择框2"] = false;
    import_single_pages(form);
    form.checks["选择框2"] = true;
    import_single_pages(form);  // written twice, with new ids
    EXPECT_EQ(nuvok_shows(db.rows(
                  "SELECT id, scode, title, content, keywords, description, visits, subtitle, filename, "
                  "date = create_time AND date = update_time, date = '2020-01-02 03:04:05' FROM zq_content")),
              (Rows{{"1", "2", "关于'我们", "<p>it's \\ 中文</p>", "关键", "描述", "26", "", "", "1", "0"},
                    {"2", "2", "关于'我们", "<p>it's \\ 中文</p>", "关键", "描述", "26", "", "", "1", "1"}}));
    // The id at the end comes from the staged row, not from the database, so both runs tell of
    // item 2 although the new ids are 1 and 2.
    EXPECT_EQ(log_lines(form),
              (std::vector<std::string>{std::string(kContentAdded) + "2", std::string(kContentAdded) + "2"}));
    EXPECT_EQ(form.button_history,
              (std::vector<std::string>{"导入中…… (disabled)", "单页信息导入NUVOKCMS MYSQL",
                                        "导入中…… (disabled)", "单页信息导入NUVOKCMS MYSQL"}));
    EXPECT_EQ(form.messages, (std::vector<std::string>{kDone, kDone}));
}

// The user can change a box while the run yields to the window, which the callback below imitates.
TEST_F(TargetDbTest, SinglePagesKeepTheTimeChoiceTheRunStartedWith) {
    for (const char* id : {"2", "3"})
        add_row(kContentList, {id, "p", "t", "", "", "", "", "2020-01-02 03:04:05", id});
    form.checks["选择框2"] = true;
    // Unchecks the box at the first yield. A writer that read it again for a later page would give
    // that page the current time, and the count would be 1 instead of 2.
    form.on_process_events = [&] { form.checks["选择框2"] = false; };
    import_single_pages(form);
    // Both pages must carry the staged time.
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM zq_content WHERE date = '2020-01-02 03:04:05'"), "2");
}

TEST_F(TargetDbTest, EachItemEndsWithAllItsTagsAndAnIdWithoutItemFails) {
    // The item already holds its first tag, so that UPDATE changes nothing
    // but still finds its item.
    db.run(
        "INSERT INTO zq_content (id, acode, scode, subscode, title, titlecolor, subtitle, filename, author, "
        "source, outlink, date, ico, pics, picstitle, content, tags, enclosure, keywords, description, "
        "create_user, update_user, create_time, update_time) VALUES (1, 'cn', '12', '', 't', '', '', '', '', "
        "'', '', NOW(), '', '', '', '', 'a', '', '', '', '', '', NOW(), NOW())");
    // The two rows of item 1 are kept apart by a row for another item, so the tags have to be
    // gathered by id and not just from neighbouring rows.
    add_row(kTagList, {"1", "a"});
    add_row(kTagList, {"99", "nowhere"});
    add_row(kTagList, {"1", "标签''s"});
    update_tags(form);
    // The later row must add to the tags of the earlier one, "a" and then "标签's", and not replace
    // them.
    EXPECT_EQ(nuvok_shows(db.value("SELECT tags FROM zq_content WHERE id = 1")), "a,标签's");
    // An UPDATE that matches no item is no SQL error, so item 99 gets a line of its own that names
    // the missing id.
    EXPECT_EQ(log_lines(form),
              (std::vector<std::string>{
                  "更新1条tags成功。原内容ID为：1",
                  "更新1条tags失败，NUVOKCMS中没有ID为99的内容，请先勾选“使用原文章ID”导入文章。",
                  "更新1条tags成功。原内容ID为：1"}));
    EXPECT_EQ(form.button_history,
              (std::vector<std::string>{"导入中…… (disabled)", "更新tags到NUVOKCMS MYSQL"}));
    // The counts are of staged rows, not of items: the two rows of item 1 make two successes.
    EXPECT_EQ(form.messages,
              std::vector<std::string>{std::string(kDone) + "\n成功2条，失败1条，请核对执行记录"});
}

// Runs the same two links without their table, then with it.
TEST_F(TargetDbTest, FriendLinks) {
    // The name is staged with a plain quote and the address with a doubled one; each must be
    // stored with a single quote.
    add_row(kLinkList, {"百度's 站", "http://a.example/?q=it''s", "/logo.png"});
    add_row(kLinkList, {"second", "http://b.example/", ""});
    // Without zq_link every row fails; the run goes on.
    import_links(form);
    // Round brackets make two copies of the failure line, one for each link.
    EXPECT_EQ(log_lines(form), (std::vector<std::string>(2, kContentFailed)));

    // Creates zq_link, the table the first run lacked.
    db.run(mysql_target::create_written_tables().front());
    form.texts["编辑框16"] = "en";  // links are always "cn"
    import_links(form);
    // acode must read "cn" although the form now says "en".
    EXPECT_EQ(nuvok_shows(
                  db.rows("SELECT acode, gid, name, link, logo, sorting, create_user, update_user, "
                          "create_time = update_time, create_time > '2021-01-01' FROM zq_link ORDER BY id")),
              (Rows{{"cn", "1", "百度's 站", "http://a.example/?q=it's", "/logo.png", "255", "admin", "admin",
                     "1", "1"},
                    {"cn", "1", "second", "http://b.example/", "", "255", "admin", "admin", "1", "1"}}));
    EXPECT_EQ(log_lines(form).front(), kContentAdded);
    // Only the run with failed rows adds its counts.
    EXPECT_EQ(form.messages,
              (std::vector<std::string>{std::string(kDone) + "\n成功0条，失败2条，请核对执行记录", kDone}));
}

}  // namespace
}  // namespace dede::testing
