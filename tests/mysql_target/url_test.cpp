// The detail-URL listing and rewrite.

#include "mysql_target/target_db_test.h"
#include "support/private_server.h"

namespace dede::testing {
namespace {

using Rows = std::vector<std::vector<std::string>>;
using namespace mysql_target;

// The button's resting caption, which has to come back after a listing, whether it succeeds or
// fails.
constexpr const char* kQueryCaption = "查询nuvokcms mysql需要改URL的文章";

// Names each column that has no default, so the row is accepted in strict mode too. The code and
// file name are pasted in unescaped and must not contain quotes. The fixed creation time is what
// the listing and the rewrite tests look for.
void add_item(NuvokDatabase& db, int id, const std::string& scode, const std::string& filename = "") {
    db.run(
        "INSERT INTO zq_content (id, acode, scode, subscode, title, titlecolor, subtitle, filename, author, "
        "source, outlink, date, ico, pics, picstitle, content, tags, enclosure, keywords, description, "
        "create_user, update_user, create_time, update_time) VALUES (" +
        std::to_string(id) + ", 'cn', '" + scode + "', '', 't', '', '', '" + filename +
        "', '', '', '', NOW(), '', '', '', '', '', '', '', '', '', '', '2022-03-07 09:15:00', NOW())");
}

// Cell 8 holds the item id. A row staged without one shows up as an empty string.
std::vector<std::string> listed_ids(MemoryForm& form) {
    std::vector<std::string> ids;
    for (const auto& row : form.staging_list(kContentList).rows()) ids.push_back(row[8]);
    return ids;
}

// The batches span 1000 ids, so 5, 1500 and 2500 fall into three different ones. Item 7 has code
// 99, which is not among the codes asked for, and must stay out of the listing.
struct UrlTest : TargetDbTest {
    UrlTest() {
        add_item(db, 5, "12", "about");
        add_item(db, 7, "99");
        add_item(db, 1500, "13");
        add_item(db, 2500, "12");
        form.texts["编辑框2"] = "12,13";
    }
};

TEST_F(UrlTest, ListingWalksEveryBatchOfIds) {
    add_row(kContentList, {"old"});
    form.checks["选择框4"] = true;  // append: the earlier row stays above
    query_url_articles(form);
    EXPECT_EQ(listed_ids(form), (std::vector<std::string>{"", "5", "1500", "2500"}));
    // Row 0 is the earlier "old" row, so row 1 is item 5. Its stored file name "about" must not
    // turn up in any cell.
    const auto& listed = form.staging_list(kContentList).rows()[1];
    EXPECT_EQ(listed[7], "2022-03-07 09:15:00");
    for (std::size_t column = 0; column < listed.size(); ++column) {
        if (column != 7 && column != 8) {
            EXPECT_EQ(listed[column], "") << column;  // no file name either
        }
    }
    // The total counts the whole list, the earlier row included: 1 + 3 = 4. After the replacing
    // run below it is 3.
    EXPECT_EQ(form.messages, std::vector<std::string>{"成功查出4条数据"});
    EXPECT_EQ(form.button_history, (std::vector<std::string>{"查询中…… (disabled)", kQueryCaption}));
    EXPECT_EQ(form.events_processed, 3);

    form.checks["选择框4"] = false;  // replace: the list is emptied once, before the first batch
    form.messages.clear();
    query_url_articles(form);
    EXPECT_EQ(listed_ids(form), (std::vector<std::string>{"5", "1500", "2500"}));
    EXPECT_EQ(form.messages, std::vector<std::string>{"成功查出3条数据"});
    EXPECT_TRUE(form.log().text().empty());
}

TEST_F(UrlTest, EveryBatchListsTheCodesTheListingStartedWith) {
    // Changes the box while the listing is running. If the codes were read again for each batch,
    // 1500 and 2500 would be lost, and item 7 would not appear either, as its batch is already
    // past.
    form.on_process_events = [&] { form.texts["编辑框2"] = "99"; };
    query_url_articles(form);
    EXPECT_EQ(listed_ids(form), (std::vector<std::string>{"5", "1500", "2500"}));
}

// The first text has no comma, so it is one odd code that matches nothing, not a condition that
// matches all items. In the second text the blanks and quotes around 13 are stripped, and item
// 1500 is found.
TEST_F(UrlTest, CategoryCodesAreValuesNotSql) {
    form.texts["编辑框2"] = "12) OR (1=1";
    query_url_articles(form);
    EXPECT_EQ(form.messages, std::vector<std::string>{"成功查出0条数据"});
    form.texts["编辑框2"] = " '13' ";
    query_url_articles(form);
    EXPECT_EQ(listed_ids(form), (std::vector<std::string>{"1500"}));
}

// Two queries can be refused. The count runs before the button is touched, so its failure leaves
// no button history; a batch fails later, when the button has to be given back.
TEST_F(UrlTest, RefusedQueriesAreReported) {
    constexpr const char* kBatchFailed =
        "数据查询失败，请检查数据库链接信息是否正确，特别是数据库前缀和栏目分类ID填写格式。"
        "或者退出杀毒软件再尝试。";
    form.texts["编辑框2"] = ",";  // no code at all: the server refuses "in ()"
    query_url_articles(form);
    EXPECT_EQ(form.messages, std::vector<std::string>{kBatchFailed});
    EXPECT_EQ(form.log().text(), std::string(kBatchFailed) + "执行时间：" + kLogTime);
    EXPECT_EQ(form.button_history, (std::vector<std::string>{"查询中…… (disabled)", kQueryCaption}));
    EXPECT_TRUE(log_box_refreshed());

    constexpr const char* kCountFailed = "查询数据条数失败，请检查数据库链接信息或分类ID填写是否正确。";
    db.run("DROP TABLE zq_content");
    MemoryForm f = make_target_form(db);
    f.texts["编辑框2"] = "12";
    query_url_articles(f);
    EXPECT_EQ(f.messages, std::vector<std::string>{kCountFailed});
    EXPECT_EQ(f.log().text(), std::string(kCountFailed) + "执行时间：" + kLogTime);
    EXPECT_TRUE(f.button_history.empty());
    EXPECT_TRUE(f.texts.count("执行记录"));
}

// An empty table is a success with zero rows, unlike the missing table above, which fails the
// count.
TEST_F(TargetDbTest, AnEmptyTableListsNothing) {
    form.texts["编辑框2"] = "12";
    query_url_articles(form);
    EXPECT_EQ(form.messages, std::vector<std::string>{"成功查出0条数据"});
}

// The default format gives year/month and day/id, so 2022-03-07 and id 5 make "2022/0307/5". A
// time that cannot be read does not stop the row: it falls back to year 100, January 1, hence
// "100/0101/7".
TEST_F(UrlTest, RewriteNamesEveryItemByItsId) {
    query_url_articles(form);
    form.messages.clear();
    form.button_history.clear();
    // Cell 7 is the time and cell 8 the id. Item 7 was not listed because of its category, so this
    // row adds it by hand.
    add_row(kContentList, {"", "", "", "", "", "", "", "not a time", "7"});
    rewrite_detail_urls(form);
    EXPECT_EQ(db.rows("SELECT id, filename FROM zq_content ORDER BY id"), (Rows{{"5", "2022/0307/5"},
                                                                                {"7", "100/0101/7"},
                                                                                {"1500", "2022/0307/1500"},
                                                                                {"2500", "2022/0307/2500"}}));
    EXPECT_EQ(log_lines(form).size(), 4u);
    // The newest line comes first, so the row added last is at the front.
    EXPECT_EQ(log_lines(form).front(), "新增1条内容成功。原内容ID为：7");
    EXPECT_EQ(form.button_history,
              (std::vector<std::string>{"更新…… (disabled)", "url更新到nuvokcms mysql"}));
    EXPECT_EQ(form.messages, std::vector<std::string>{"执行完成了，请核对执行记录。^_^"});

    // A format without placeholders is written as it stands, so all four items end up with the
    // same three blanks as file name.
    form.texts["编辑框1"] = "   ";  // only blanks is not empty
    form.texts["编辑框16"] = "";    // the area code is not read
    rewrite_detail_urls(form);
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM zq_content WHERE filename = '   '"), "4");
}

TEST(UrlServerTest, AServerStoppedBetweenBatchesEndsTheListingUsable) {
    PrivateServer server;
    NuvokDatabase db(server.port());
    MemoryForm form = make_target_form(db);
    reset_content_table(form);
    add_item(db, 5, "12");
    add_item(db, 1500, "12");
    form = make_target_form(db);
    form.texts["编辑框2"] = "12";
    // The hook runs inside the listing, which makes it possible to stop the server between two
    // batches. The test on the counter limits this to the first call.
    form.on_process_events = [&] {  // after the first batch's row
        if (form.events_processed == 1) server.stop();
    };
    query_url_articles(form);
    EXPECT_EQ(listed_ids(form), std::vector<std::string>{"5"});
    // Item 5 from the first batch is kept, and the text tells where the listing broke off: batch 2
    // with its id range, the last id listed and the rows now in the list.
    const std::string stopped =
        "mysql链接失败，查询在第2批（ID 1001至2000）中途停止，本次已列出到ID 5，下面列表中现有1条数据。"
        "再次查询前请先点“清除下面列表↓”（或取消勾选“追加”），以免数据重复。";
    EXPECT_EQ(form.messages, std::vector<std::string>{stopped + "\n" + kClosedPortReason});
    // The log gets two entries, first the reason for the lost connection and then the summary,
    // each with its own time. The message box joins the two with a line break instead.
    EXPECT_EQ(form.log().text(), "mysql链接失败的" + kClosedPortReason + "。执行时间：" + kLogTime + stopped +
                                     "执行时间：" + kLogTime);
    // An aborted listing must still give the button back, or the user could not start another one.
    EXPECT_EQ(form.buttons["按钮4"].caption, kQueryCaption);
    EXPECT_TRUE(form.buttons["按钮4"].enabled);
}

}  // namespace
}  // namespace dede::testing
