// Single pages, category ids, tags and friend links: one statement each.

#include <regex>

#include "source/source_db_test.h"
#include "source/source_operations.h"

namespace dede::testing {
namespace {

// Each query runs against the tricky site, or against a site without its data, and the tests
// compare the staged rows or the id box, the messages and the button history. Two boxes steer the
// failures: a wrong table prefix in 编辑框11 makes the statement fail after connecting, and a closed
// port in 编辑框13 makes the connection itself fail. The two cases leave different traces on the
// button. 选择框4 decides whether a query appends to its list or replaces it.
constexpr const char* kLongMessage =
    "数据查询失败，请检查数据库链接信息是否正确，特别是数据库前缀和栏目分类ID填写格式。或者退出杀毒软件再尝试"
    "。";

using SingleQueryTest = TrickySiteTest;

// Apostrophes in title and body are doubled, while the backslash and the emoji pass through
// unchanged.
TEST_F(SingleQueryTest, SinglePages) {
    query_single_pages(form);
    ASSERT_EQ(content().row_count(), 1u);
    StagingList::Row row = content().rows()[0];
    // Cell 7 is checked for its date and time shape only, then cleared so that the rest of the row
    // can be compared exactly.
    EXPECT_TRUE(std::regex_match(row[7], std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"))) << row[7];
    row[7].clear();
    EXPECT_EQ(row, (StagingList::Row{"5",    "关于''我们", "<p>It''s 我们 \\ 🎉</p>",
                                     "关于", "关于描述",   "",
                                     "",     "",           "5",
                                     "",     "",           "",
                                     "",     "",           "",
                                     "",     "",           "",
                                     "",     "",           ""}));
    EXPECT_EQ(form.messages, std::vector<std::string>{"成功查出1条数据"});
    EXPECT_EQ(form.button_history, (std::vector<std::string>{"查询中…… (disabled)", "查询单页"}));
}

// The message counts the rows in the list, not the rows found: the blank row added here survives
// because appending is on, and gives 1 although the query finds nothing.
TEST_F(SourceDbTest, SiteWithoutSinglePagesReportsTheListsRows) {
    content().add_row();
    query_single_pages(form);
    EXPECT_EQ(form.messages, std::vector<std::string>{"成功查出1条数据"});
}

// Every id is followed by a comma, the last one too. The box is overwritten, never extended, which
// resetting it to "old" before each run makes visible.
TEST_F(SingleQueryTest, CategoryIdsByChannel) {
    struct Case {
        void (*run)(Form&);
        const char* ids;
    };
    for (const Case& c :
         {Case{gather_all_category_ids, "1,2,3,4,5,6,"}, Case{gather_article_category_ids, "1,5,"},
          Case{gather_image_set_category_ids, "2,"}, Case{gather_software_category_ids, "3,"},
          Case{gather_product_category_ids, "4,"}}) {
        form.texts["编辑框18"] = "old";
        c.run(form);
        EXPECT_EQ(form.texts["编辑框18"], c.ids);
    }
    EXPECT_TRUE(form.messages.empty());
    EXPECT_TRUE(log_box_refreshed());

    // With no category of that channel left, the query succeeds and empties the box; only a
    // failure keeps the old text.
    db.run("DELETE FROM dede_arctype WHERE channeltype = 6");
    gather_product_category_ids(form);
    EXPECT_EQ(form.texts["编辑框18"], "");
}

// These queries use a shorter failure message than the list queries, and on failure they write to
// the log without refreshing the log box.
TEST_F(SingleQueryTest, CategoryIdFailureKeepsTheBox) {
    form.texts["编辑框18"] = "old";
    form.texts["编辑框11"] = "cms_";
    gather_article_category_ids(form);
    EXPECT_EQ(form.texts["编辑框18"], "old");
    EXPECT_EQ(form.log().text(),
              std::string("数据查询失败，请查看数据库前缀是否填写正确。执行时间：") + kLogTime);
    EXPECT_EQ(form.messages, std::vector<std::string>{"数据查询失败，请查看数据库前缀是否填写正确"});
    EXPECT_FALSE(log_box_refreshed());

    // The prefix is put right again so that the closed port is the only cause of the second
    // failure.
    form.texts["编辑框11"] = "dede_";
    form.texts["编辑框13"] = closed_port();
    gather_all_category_ids(form);
    EXPECT_EQ(form.texts["编辑框18"], "old");
    EXPECT_EQ(form.messages.back(), kClosedPortMessage);
}

// Duplicates are kept: the second run adds the same three rows again, and its message counts all
// six. The six processed events match the six rows added over both runs.
TEST_F(SingleQueryTest, TagsAppendAndQuote) {
    auto& tags = form.staging_list(kTagList);
    query_tags(form);
    EXPECT_EQ(tags.rows(), (std::vector<StagingList::Row>{{"1", "新闻"}, {"1", "it''s"}, {"4", "图片"}}));
    query_tags(form);
    EXPECT_EQ(tags.row_count(), 6u);
    EXPECT_EQ(tags.rows()[3], (StagingList::Row{"1", "新闻"}));
    EXPECT_EQ(form.messages, (std::vector<std::string>{"成功查出3条数据", "成功查出6条数据"}));
    EXPECT_EQ(form.buttons["按钮34"].caption, "查询文章tags");
    EXPECT_EQ(form.events_processed, 6);
}

// The blank row added first must be gone afterwards, because appending is off. The site name keeps
// its single apostrophe, while address and logo have theirs doubled.
TEST_F(SingleQueryTest, FriendLinksQuoteAllButTheName) {
    form.checks["选择框4"] = false;
    form.staging_list(kLinkList).add_row();
    query_friend_links(form);
    EXPECT_EQ(form.staging_list(kLinkList).rows(),
              (std::vector<StagingList::Row>{{"Bob's site", "http://a.example.com/?q=''x''", ""},
                                             {"友情链接", "http://b.example.com/", "/logo''s.png"}}));
    EXPECT_EQ(form.messages, std::vector<std::string>{"成功查出2条数据"});
    EXPECT_EQ(form.button_history, (std::vector<std::string>{"查询中…… (disabled)", "查询友情链接"}));
}

TEST_F(SourceDbTest, EmptyLinkTable) {
    query_friend_links(form);
    EXPECT_EQ(form.staging_list(kLinkList).row_count(), 0u);
    EXPECT_EQ(form.messages, std::vector<std::string>{"成功查出0条数据"});
}

// Even with appending off, a list may be cleared only once its query has succeeded; otherwise a
// mistyped prefix would cost the user the rows already staged.
TEST_F(SingleQueryTest, FailuresLeaveTheListsAsTheyWere) {
    form.checks["选择框4"] = false;
    form.texts["编辑框11"] = "cms_";
    form.staging_list(kTagList).add_row();
    content().add_row();
    struct Case {
        void (*run)(Form&);
        const char* button;
        const char* caption;
    };
    for (auto [run, button, caption] :
         {Case{query_tags, "按钮34", "查询文章tags"}, Case{query_friend_links, "按钮31", "查询友情链接"},
          Case{query_single_pages, "按钮27", "查询单页"}}) {
        // Cleared per case so that the history holds just this query's two changes; messages pile
        // up instead, hence back().
        form.button_history.clear();
        run(form);
        EXPECT_EQ(form.messages.back(), kLongMessage);
        EXPECT_EQ(form.texts["执行记录"], form.log().text());
        EXPECT_EQ(form.button_history, (std::vector<std::string>{"查询中…… (disabled)", caption})) << button;
    }
    EXPECT_EQ(form.staging_list(kTagList).row_count(), 1u);
    EXPECT_EQ(content().row_count(), 1u);

    form.texts["编辑框11"] = "dede_";
    form.texts["编辑框13"] = closed_port();
    form.button_history.clear();
    query_tags(form);
    EXPECT_EQ(form.messages.back(), kClosedPortMessage);
    // When the connection fails, the button is never touched, unlike after a failed statement.
    EXPECT_TRUE(form.button_history.empty());
}

}  // namespace
}  // namespace dede::testing
