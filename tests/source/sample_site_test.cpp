// The sample site that scripts/sample-site serves gives every button rows.

#include "source/source_db_test.h"
#include "source/source_operations.h"

namespace dede::testing {
namespace {

// Runs the query operations one after another on the sample site and checks the ids, row counts
// and a few cells that reach the staging lists. The four models in the loop work in two steps,
// gathering category ids and then querying with them, and the test carries the ids between the
// two. The later steps reuse the same form and database, so the empty log checked at the end
// covers the whole sequence.
struct SampleSiteTest : SourceDbTest {
    SampleSiteTest() {
        db.load("sample_site.sql");
        form.checks["选择框4"] = false;
    }
};

TEST_F(SampleSiteTest, EveryQueryFindsItsRows) {
    list_categories(form);
    EXPECT_EQ(form.staging_list(kCategoryList).row_count(), 10u);

    struct Case {
        void (*gather)(Form&);
        void (*query)(Form&);
        std::vector<std::string> ids;  // published items with their addon rows
    };
    for (const Case& c : {Case{gather_article_category_ids, query_articles, {"1", "2", "3"}},
                          Case{gather_image_set_category_ids, query_image_sets, {"6", "7"}},
                          Case{gather_software_category_ids, query_software, {"8", "9"}},
                          Case{gather_product_category_ids, query_products, {"10", "11"}}}) {
        c.gather(form);
        form.texts["编辑框14"] = form.texts["编辑框18"];  // the user's copy and paste
        c.query(form);
        EXPECT_EQ(sorted_item_ids(), c.ids) << form.texts["编辑框18"];
    }
    EXPECT_EQ(content_row("11")[1], "Tom''s 茶具套装");
    // The product query left just items 10 and 11 in the content list, so the articles are queried
    // again before row 2 can be looked up.
    form.texts["编辑框14"] = "2";
    query_articles(form);
    EXPECT_EQ(content_row("2")[1], "It''s our 10th birthday 🎂");

    // No gather step runs for the custom model: the test types the inputs itself.
    form.texts["编辑框27"] = "17";
    form.texts["编辑框23"] = "9";
    form.texts["编辑框25"] = "dede_addoncase";
    form.texts["编辑框26"] = "story";
    query_custom_model(form);
    EXPECT_EQ(sorted_item_ids(), (std::vector<std::string>{"12", "13"}));
    EXPECT_EQ(content_row("12")[2], "<p>为某银行完成官网改版。</p>");

    query_single_pages(form);
    EXPECT_EQ(sorted_item_ids(),
              (std::vector<std::string>{"1", "7", "8"}));  // the cover page is an ispart 1 category too
    query_tags(form);
    EXPECT_EQ(form.staging_list(kTagList).row_count(), 6u);
    query_friend_links(form);
    EXPECT_EQ(form.staging_list(kLinkList).row_count(), 3u);
    EXPECT_EQ(form.log().text(), "");
}

}  // namespace
}  // namespace dede::testing
