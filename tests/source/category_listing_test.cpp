// "查询织梦分类信息".

#include "source/source_db_test.h"
#include "source/source_operations.h"

namespace dede::testing {
namespace {

using CategoryListingTest = TrickySiteTest;

TEST_F(CategoryListingTest, ShapesEveryCategory) {
    StagingList& list = form.staging_list(kCategoryList);
    list.add_row();  // emptied first, whatever follows
    // These two boxes name the source fields that fill the last two columns: smalltypes goes to
    // column 13 and siteurl to column 14.
    form.texts["编辑框31"] = "smalltypes";
    form.texts["编辑框32"] = "siteurl";
    list_categories(form);

    ASSERT_EQ(list.row_count(), 6u);
    // Single quotes arrive doubled in the cells, as in Bob''s, and later steps receive them that
    // way.
    EXPECT_EQ(list.rows()[0],
              (StagingList::Row{"1", "0", "新闻中心", "1", "0", "a/news", "新闻SEO", "新闻,资讯", "新闻描述",
                                "index_article.html", "list_article.html", "article_article.html", "10", "",
                                "/img/news.png"}));
    EXPECT_EQ(list.rows()[1], (StagingList::Row{"2", "1", "Bob''s 作品", "2", "0", "pics", "", "", "", "",
                                                "list_image.HTML", "{style}", "20", "图集", ""}));
    EXPECT_EQ(list.cell(2, 5), "soft");
    EXPECT_EQ(list.cell(2, 9), "index.html");
    EXPECT_EQ(list.cell(2, 11), "c.html");
    EXPECT_EQ(list.cell(2, 13), "");  // NULL subname field
    EXPECT_EQ(list.cell(4, 2), "关于''我们");
    EXPECT_EQ(list.cell(4, 4), "1");
    EXPECT_EQ(form.messages, std::vector<std::string>{"查询成功"});
    // The log box is refreshed on success too, although the log itself stays empty.
    EXPECT_TRUE(log_box_refreshed());
    EXPECT_EQ(form.log().text(), "");
    EXPECT_EQ(form.events_processed, 0);  // this listing does not yield
}

// The two cells checked are ones that hold a value when the field boxes are filled, so their being
// empty comes from the boxes and not from the data.
TEST_F(CategoryListingTest, WithoutFieldBoxesTheLastColumnsStayEmpty) {
    form.texts["编辑框31"] = "";
    form.texts["编辑框32"] = "";
    list_categories(form);
    ASSERT_EQ(form.staging_list(kCategoryList).row_count(), 6u);
    EXPECT_EQ(form.staging_list(kCategoryList).cell(1, 13), "");
    EXPECT_EQ(form.staging_list(kCategoryList).cell(0, 14), "");
}

// Uses the plain database fixture, without the sample rows. No categories is a success with the
// usual message, not a failure.
TEST_F(SourceDbTest, EmptyCategoryTableListsNothing) {
    list_categories(form);
    EXPECT_EQ(form.staging_list(kCategoryList).row_count(), 0u);
    EXPECT_EQ(form.messages, std::vector<std::string>{"查询成功"});
    EXPECT_TRUE(log_box_refreshed());
}

// The first case connects but asks for tables with a wrong prefix; the second has a null port,
// which stands for a closed one, and fails before any query. Both must clear the row added
// beforehand, so an old listing is never taken for the new result.
TEST_F(CategoryListingTest, FailuresLeaveTheListEmpty) {
    struct Case {
        const char* prefix;
        const char* port;
        std::string line;
        std::string message;
    };
    // A copy, because the cases keep a pointer to its characters for the whole loop.
    const std::string port = form.texts["编辑框13"];
    for (const Case& c :
         {Case{"cms_", port.c_str(), "执行查询失败，请检查MYSQL数据库后缀是否正确。执行时间：",
               "执行查询失败，请检查MYSQL数据库后缀是否正确。"},
          Case{"dede_", nullptr, "", kClosedPortMessage}}) {
        // A new form for each case keeps messages and log lines from adding up.
        MemoryForm f = make_source_form(db.name());
        f.texts["编辑框11"] = c.prefix;
        f.texts["编辑框13"] = c.port ? c.port : closed_port();
        f.staging_list(kCategoryList).add_row();
        list_categories(f);
        EXPECT_EQ(f.staging_list(kCategoryList).row_count(), 0u);
        EXPECT_EQ(f.log().text(), c.line.empty() ? kClosedPortLog : c.line + kLogTime);
        EXPECT_EQ(f.messages, std::vector<std::string>{c.message});
        // Looks the key up with count(), since indexing the map would create the entry.
        EXPECT_EQ(f.texts.count("执行记录"), 0u);  // the log box keeps its older state
    }
}

}  // namespace
}  // namespace dede::testing
