// The channel queries of the import tab, in id batches.

#include <functional>

#include "source/source_db_test.h"
#include "source/source_operations.h"
#include "source/sql_inputs.h"

namespace dede::testing {
namespace {

// The same sentence serves the execution log and the message box: the log form ends with "执行时间：",
// after which the tests append the time, and the message form stops before it. The article query's
// failed batch uses this short wording.
constexpr const char* kShortLine =
    "数据查询失败，请检查数据库链接信息是否正确，特别是数据库前缀和栏目分类ID填写格式。执行时间：";
constexpr const char* kShortMessage =
    "数据查询失败，请检查数据库链接信息是否正确，特别是数据库前缀和栏目分类ID填写格式。";
// The software query's wording, which adds the advice to close the antivirus program. It is kept
// apart from the short one so that a mix-up between the two queries shows up as a failed
// comparison.
constexpr const char* kLongLine =
    "数据查询失败，请检查数据库链接信息是否正确，特别是数据库前缀和栏目分类ID填写格式。或者退出杀毒软件再尝试"
    "。"
    "执行时间：";
constexpr const char* kLongMessage =
    "数据查询失败，请检查数据库链接信息是否正确，特别是数据库前缀和栏目分类ID填写格式。或者退出杀毒软件再尝试"
    "。";

using ChannelQueryTest = TrickySiteTest;

// One published article passes through the whole query, and its complete row is compared cell by
// cell, so a column that shifts or changes its escaping fails here. The trailing comma in the id
// box is accepted, unlike the empty entry in "1,,2", which RefusedBoxesOpenNothing expects to be
// refused.
TEST_F(ChannelQueryTest, ArticleRowCarriesEveryCell) {
    form.texts["编辑框14"] = "1,2,";  // as "获取文章ID" writes it
    query_articles(form);
    // Not listed: 2 unpublished, 3 without its addon row, 9 of another channel.
    EXPECT_EQ(item_ids(), std::vector<std::string>{"1"});
    // Title, body, keywords and description arrive with each single quote doubled and backslashes
    // left alone, while the short title "短'标题" keeps its single quote. A change to the escaping
    // must keep that difference between the cells.
    EXPECT_EQ(content_row("1"), (StagingList::Row{"1",
                                                  "It''s 新闻 🎉",
                                                  "<p>正文 \\ ''引号''</p>",
                                                  "k''1",
                                                  "d''1 \\ x",
                                                  "",
                                                  "/uploads/1.jpg",
                                                  "2022-10-25 09:06:40",
                                                  "1",
                                                  "2022-10-25 11:53:20",
                                                  "",
                                                  "5",
                                                  "first",
                                                  "短'标题",
                                                  "",
                                                  "0",
                                                  "0",
                                                  "",
                                                  "",
                                                  "",
                                                  ""}));
    EXPECT_EQ(form.messages, std::vector<std::string>{"成功查出1条数据"});
    // The history holds both captions, so it proves that the button was disabled during the query
    // and got its own caption back afterwards.
    EXPECT_EQ(form.button_history, (std::vector<std::string>{"查询中…… (disabled)", "查询文章"}));
    EXPECT_EQ(form.events_processed, 1);
    EXPECT_EQ(form.log().text(), "");
}

TEST_F(ChannelQueryTest, TimesAreShownInTheSitesOwnZone) {
    // Without the setting the site shows DedeCMS's default, UTC+8 (above);
    // with it, its cfg_cli_time, whatever its spelling.
    form.texts["编辑框14"] = "1";
    // The stored moment is 01:06:40 UTC on 25 October, as the " 0 " case shows. Zone -5 moves it
    // back to 20:06:40 on the day before, 5.5 adds five and a half hours to give 06:36:40, and
    // text that is no number falls back to UTC+8, giving 09:06:40.
    for (const auto& [zone, created] :
         std::vector<std::pair<std::string, std::string>>{{"-5", "2022-10-24 20:06:40"},
                                                          {" 0 ", "2022-10-25 01:06:40"},
                                                          {"5.5", "2022-10-25 06:36:40"},
                                                          {"not a zone", "2022-10-25 09:06:40"}}) {
        db.run("REPLACE INTO dede_sysconfig (varname, value) VALUES ('cfg_cli_time', '" + zone + "')");
        // With "追加" unticked each pass replaces the row of the pass before, so the lookup by id 1
        // can't find a row that was made under another zone.
        form.checks["选择框4"] = false;
        query_articles(form);
        EXPECT_EQ(content_row("1")[7], created) << zone;
    }
}

// Each query replaces the list of the one before, because appending is off; that is why the ids
// after each step are those of a single channel. Image addresses are joined by commas in cell 5,
// while software links go to cell 10, each ended by CRLF, the last one included.
TEST_F(ChannelQueryTest, ImageSetsSoftwareAndProducts) {
    form.checks["选择框4"] = false;
    form.texts["编辑框14"] = "2";
    query_image_sets(form);
    EXPECT_EQ(content().row_count(), 2u);
    EXPECT_EQ(content_row("4")[5], "/uploads/a.jpg,/uploads/b.jpg");
    EXPECT_EQ(content_row("4")[2], "<p>图集</p>");
    EXPECT_EQ(content_row("4")[10], "");
    EXPECT_EQ(content_row("5")[5], "");  // no ddimg attribute
    EXPECT_EQ(content_row("5")[2], "");  // NULL body

    form.texts["编辑框14"] = "3";
    query_software(form);
    EXPECT_EQ(item_ids(), std::vector<std::string>{"6"});
    EXPECT_EQ(content_row("6")[10], "/uploads/soft/a.zip\r\nhttp://dl.example.com/b.zip\r\n");
    EXPECT_EQ(content_row("6")[2], "<p>软件''介绍</p>");
    EXPECT_EQ(content_row("6")[5], "");

    // Spaces around the id are accepted, so " 4 " queries category 4.
    form.texts["编辑框14"] = " 4 ";
    query_products(form);
    EXPECT_EQ(item_ids(), std::vector<std::string>{"7"});
    EXPECT_EQ(content_row("7")[2], "<p>好茶</p>");
    EXPECT_EQ(form.messages,
              (std::vector<std::string>{"成功查出2条数据", "成功查出1条数据", "成功查寻1条数据"}));
    EXPECT_EQ(form.buttons["按钮26"].caption, "查询商品");
    EXPECT_TRUE(form.buttons["按钮26"].enabled);
}

// The form starts with appending on. The blank row and two identical queries give three rows:
// duplicates are not merged, and the message counts the whole list, not what the last query added.
// Once the box is unticked, the next query leaves just its own row.
TEST_F(ChannelQueryTest, AppendRule) {
    form.texts["编辑框14"] = "1";
    content().add_row();
    query_articles(form);
    query_articles(form);
    EXPECT_EQ(item_ids(), (std::vector<std::string>{"", "1", "1"}));
    EXPECT_EQ(form.messages.back(), "成功查出3条数据");

    form.checks["选择框4"] = false;
    query_articles(form);
    EXPECT_EQ(item_ids(), std::vector<std::string>{"1"});
    EXPECT_EQ(form.messages.back(), "成功查出1条数据");
}

TEST_F(ChannelQueryTest, RefusedBoxesOpenNothing) {
    struct Case {
        const char* box;
        const char* text;
        std::string_view message;
    };
    // An empty id box has its own message, while malformed id lists share another. The last case
    // puts the bad text in the table prefix box instead.
    for (const Case& c :
         {Case{"编辑框14", "", "请输入DEDE分类ID号"}, Case{"编辑框14", "1) or (1", kCategoryIdsRefused},
          Case{"编辑框14", "1,,2", kCategoryIdsRefused},
          Case{"编辑框11", "dede_archives` a; --", kPrefixRefused}}) {
        MemoryForm f = make_source_form(db.name());
        // The id box gets a valid value first and the case's text is written after it, so the
        // prefix case is refused for its prefix and not for a missing id.
        f.texts["编辑框14"] = "1";
        f.texts[c.box] = c.text;
        f.staging_list(kContentList).add_row();
        // An unchanged count of connection attempts shows that the boxes are checked before the
        // server is contacted at all.
        const long before = db.connection_attempts();
        query_articles(f);
        EXPECT_EQ(db.connection_attempts(), before) << c.text;
        EXPECT_EQ(f.messages, std::vector<std::string>{std::string(c.message)});
        EXPECT_EQ(f.staging_list(kContentList).row_count(), 1u);
        EXPECT_TRUE(f.button_history.empty());
        EXPECT_EQ(f.log().text(), "");
    }
}

// Although appending is off, the row listed before survives: a query whose batch fails must not
// empty the list. The button was already disabled by then, so its caption and enabled state have
// to be restored on this path as well.
TEST_F(ChannelQueryTest, MissingAddonTableFailsTheBatch) {
    db.run("DROP TABLE dede_addonarticle; DROP TABLE dede_addonsoft");
    form.checks["选择框4"] = false;
    content().add_row();
    form.texts["编辑框14"] = "1";
    query_articles(form);
    EXPECT_EQ(content().row_count(), 1u);
    EXPECT_EQ(form.log().text(), std::string(kShortLine) + kLogTime);
    EXPECT_EQ(form.texts["执行记录"], form.log().text());
    EXPECT_EQ(form.messages, std::vector<std::string>{kShortMessage});
    EXPECT_EQ(form.button_history, (std::vector<std::string>{"查询中…… (disabled)", "查询文章"}));

    form.texts["编辑框14"] = "3";
    query_software(form);
    EXPECT_EQ(form.messages.back(), kLongMessage);
    // Just the beginning is compared, because the log is newest first and the article query's line
    // still stands below this one.
    EXPECT_EQ(form.log().text().substr(0, std::string(kLongLine).size()), kLongLine);
    EXPECT_EQ(form.buttons["按钮25"].caption, "查询软件");
    EXPECT_TRUE(form.buttons["按钮25"].enabled);
}

// "cms_" is well formed, so it passes the prefix check and fails on the server, where no such
// tables exist. The highest id is asked for before the button is touched, hence the empty button
// history here.
TEST_F(ChannelQueryTest, WrongPrefixFailsTheHighestIdQuery) {
    form.texts["编辑框11"] = "cms_";
    form.texts["编辑框14"] = "1";
    query_articles(form);
    const std::string line = "查询数据条数失败，请检查数据库链接信息或分类ID填写是否正确。执行时间：";
    EXPECT_EQ(form.log().text(), line + kLogTime);
    EXPECT_EQ(form.texts["执行记录"], form.log().text());
    EXPECT_EQ(form.messages,
              std::vector<std::string>{"查询数据条数失败，请检查数据库链接信息或分类ID填写是否正确。"});
    EXPECT_TRUE(form.button_history.empty());
}

TEST_F(ChannelQueryTest, ClosedPortIsAConnectFailure) {
    form.texts["编辑框13"] = closed_port();
    form.texts["编辑框14"] = "1";
    query_articles(form);
    EXPECT_EQ(form.log().text(), kClosedPortLog);
    EXPECT_EQ(form.messages, std::vector<std::string>{kClosedPortMessage});
    // A failed first connection writes its log line without refreshing the "执行记录" box, unlike the
    // failed queries above, which copy the log into it.
    EXPECT_EQ(form.texts.count("执行记录"), 0u);
    EXPECT_TRUE(form.button_history.empty());
}

// A failure after the first batch has answered says how far the listing got,
// so that a retry does not list the same rows twice; the rows listed stay.
// Settings are read again for every batch: a port changed while the first
// batch is listed makes the second batch's connection fail.
TEST_F(SourceDbTest, ABatchFailingAfterAnEarlierOneSaysTheListingStoppedPartway) {
    const std::string port = closed_port();
    // Both hooks break the second batch, but at different stages: the changed port stops it from
    // connecting, while the dropped table lets it connect and then fails its query.
    const std::pair<const char*, std::function<void()>> failures[] = {
        {"mysql链接失败，", [&] { form.texts["编辑框13"] = port; }},
        {"数据查询失败，", [&] { db.run("DROP TABLE IF EXISTS dede_addonarticle"); }}};
    for (const auto& [cause, fail_next_batch] : failures) {
        SCOPED_TRACE(cause);
        // The tables are rebuilt for each pass, since the second hook drops one of them. Ids 10
        // and 7 fall into the first batch (1 to 1000) and 1500 into the second (1001 to 2000), so
        // exactly two new rows are listed before the failure.
        db.run(
            "DROP TABLE IF EXISTS dede_addonarticle; CREATE TABLE dede_addonarticle (aid INT, typeid INT, "
            "body "
            "TEXT); DELETE FROM dede_archives;"
            "INSERT INTO dede_archives (id, typeid, channel, title, voteid) VALUES (10, 1, 1, 'a', 0), "
            "(7, 1, 1, 'b', 0), (1500, 1, 1, 'c', 0);"
            "INSERT INTO dede_addonarticle (aid, typeid) VALUES (10, 1), (7, 1), (1500, 1)");
        form = make_source_form(db.name());
        form.texts["编辑框14"] = "1";
        content().add_row();  // listed before: "追加" keeps it
        form.on_process_events = fail_next_batch;
        query_articles(form);
        // The ids are sorted before comparing because the server decides the order inside a batch.
        // The message below must name 10, the highest id listed, and count three rows, the blank
        // one included.
        EXPECT_EQ(sorted_item_ids(), (std::vector<std::string>{"", "7", "10"}));
        const std::string stopped =
            std::string(cause) +
            "查询在第2批（ID 1001至2000）中途停止，本次已列出到ID 10，下面列表中现有3条数据。"
            "再次查询前请先点“清除下面列表↓”（或取消勾选“追加”），以免数据重复。";
        // A connection that could not be made again adds its reason.
        const bool refused = cause == std::string("mysql链接失败，");
        EXPECT_EQ(form.messages,
                  std::vector<std::string>{refused ? stopped + "\n" + kClosedPortReason : stopped});
        EXPECT_EQ(
            form.log().text(),
            (refused ? "mysql链接失败的" + kClosedPortReason + "。执行时间：" + kLogTime : std::string()) +
                stopped + "执行时间：" + kLogTime);
        EXPECT_TRUE(log_box_refreshed());
        EXPECT_EQ(form.button_history, (std::vector<std::string>{"查询中…… (disabled)", "查询文章"}));
    }
}

TEST(ChannelBatches, HighestIdDecidesTheBatches) {
    struct Case {
        std::vector<int> ids;
        long batches;
    };
    // The expected counts follow the highest id divided by 1000, rounded down, plus one: an empty
    // table still takes one batch, 999 gives one, 1000 gives two and 2500 gives three. Id 1000
    // itself belongs to the first batch, so the second one then finds nothing.
    for (const Case& c :
         {Case{{}, 1}, Case{{1, 999}, 1}, Case{{999, 1000}, 2}, Case{{1, 1000, 1001, 2000, 2001, 2500}, 3}}) {
        DedeDatabase db;
        MemoryForm form = make_source_form(db.name());
        form.texts["编辑框14"] = "1";
        form.checks["选择框4"] = false;  // later batches add to the list all the same
        for (int id : c.ids) {
            const std::string aid = std::to_string(id);
            db.run("INSERT INTO dede_archives (id, typeid, channel, title, voteid) VALUES (" + aid +
                   ", 1, 1, 'x', 0);"
                   "INSERT INTO dede_addonarticle (aid, typeid) VALUES (" +
                   aid + ", 1)");
        }
        // Read after the inserts, so the difference covers just the connections made by the query.
        const long before = db.connection_attempts();
        query_articles(form);
        // One connection for the highest id, then one per batch.
        EXPECT_EQ(db.connection_attempts() - before, 1 + c.batches) << c.ids.size();
        // Batches come in ascending order; inside one the server decides.
        std::vector<int> listed;
        for (const auto& row : form.staging_list(kContentList).rows()) {
            listed.push_back(std::stoi(row[content_col::kItemId]));
        }
        // Subtracting one first puts 1000 in batch 0 and 1001 in batch 1, matching ranges that
        // start at 1. The comparison below looks at batch numbers alone, so any order within a
        // batch passes.
        const auto batch_of = [](int id) { return (id - 1) / 1000; };
        EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end(),
                                   [&](int a, int b) { return batch_of(a) < batch_of(b); }));
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, c.ids);
        EXPECT_EQ(form.messages,
                  std::vector<std::string>{"成功查出" + std::to_string(c.ids.size()) + "条数据"});
    }
}

}  // namespace
}  // namespace dede::testing
