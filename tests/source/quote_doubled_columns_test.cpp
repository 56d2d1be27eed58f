// Every query doubles the apostrophes of its quote-doubled columns (1 to 4 of
// the content and category lists) and leaves every other column as read.

#include "source/source_db_test.h"
#include "source/source_operations.h"

namespace dede::testing {
namespace {

// Stores one apostrophe in each text field under test, runs the queries and compares cells inside
// and outside the doubled range. In the SQL, 'ti''t' is an escaped apostrophe and stores ti't,
// whereas an expected "ti''t" in C++ really holds two. The updates have no WHERE, so whichever row
// a test picks carries the same texts. The constructor also fills the custom model's boxes, so
// that query can run in the same loop as the others.
struct QuoteDoubledColumnsTest : TrickySiteTest {
    QuoteDoubledColumnsTest() {
        // An apostrophe in every text field that the queries list.
        db.run(
            "UPDATE dede_archives SET title = 'ti''t', keywords = 'ke''y', description = 'de''s', "
            "litpic = 'li''t', filename = 'fi''l', shorttitle = 'sh''o';"
            "UPDATE dede_addonarticle SET body = 'bo''d';"
            "UPDATE dede_addonimages SET body = 'bo''d';"
            "UPDATE dede_addonsoft SET introduce = 'bo''d';"
            "UPDATE dede_addonshop SET body = 'bo''d';"
            "UPDATE dede_arctype SET typename = 'ty''p', content = 'co''n', keywords = 'ke''y', "
            "description = 'de''s', seotitle = 'se''o'");
        form.checks["选择框4"] = false;
        form.texts["编辑框27"] = "17";
        form.texts["编辑框23"] = "6";
        form.texts["编辑框25"] = "dede_addoncase";
    }
};

TEST_F(QuoteDoubledColumnsTest, ContentQueries) {
    struct Case {
        const char* name;
        void (*run)(Form&);
        const char* categories;  // "DEDE分类ID："
        const char* item;
        const char* body;  // column 2
    };
    // The custom model takes its category from 编辑框23, so its categories entry is empty. It has no
    // field mapped here, so its body cell is empty too.
    for (const Case& c : {Case{"articles", query_articles, "1", "1", "bo''d"},
                          Case{"image sets", query_image_sets, "2", "4", "bo''d"},
                          Case{"software", query_software, "3", "6", "bo''d"},
                          Case{"products", query_products, "4", "7", "bo''d"},
                          Case{"custom model", query_custom_model, "", "8", ""}}) {
        SCOPED_TRACE(c.name);
        form.texts["编辑框14"] = c.categories;
        c.run(form);
        const StagingList::Row row = content_row(c.item);
        EXPECT_EQ((StagingList::Row{row[1], row[2], row[3], row[4]}),
                  (StagingList::Row{"ti''t", c.body, "ke''y", "de''s"}));
        // Cells 6, 12 and 13 hold litpic, filename and shorttitle and must keep their single
        // apostrophe.
        EXPECT_EQ((StagingList::Row{row[6], row[12], row[13]}), (StagingList::Row{"li't", "fi'l", "sh'o"}));
    }

    // A single page is a category, so its title and body cells come from typename and content in
    // dede_arctype.
    query_single_pages(form);
    const StagingList::Row page = content_row("5");
    EXPECT_EQ((StagingList::Row{page[1], page[2], page[3], page[4]}),
              (StagingList::Row{"ty''p", "co''n", "ke''y", "de''s"}));
}

TEST_F(QuoteDoubledColumnsTest, CustomFieldIsDoubledOnColumnsOneToFourOnly) {
    form.texts["编辑框26"] = "client";  // ACME's
    for (int column = 0; column < 14; ++column) {
        // The box counts from 1, so cell 4 is reached with "5" and is the last one doubled; "1"
        // and "6" reach cells 0 and 5, which keep ACME's. Doubling therefore depends on the cell
        // written to, not on the field.
        form.texts["编辑框6"] = std::to_string(column + 1);
        query_custom_model(form);
        ASSERT_EQ(content().row_count(), 1u);
        EXPECT_EQ(content().cell(0, column), column >= 1 && column <= 4 ? "ACME''s" : "ACME's") << column;
    }
}

TEST_F(QuoteDoubledColumnsTest, CategoryListing) {
    list_categories(form);
    const StagingList::Row row = form.staging_list(kCategoryList).rows()[0];
    EXPECT_EQ(row[2], "ty''p");
    // seotitle, keywords and description lie outside the doubled range in the category list,
    // though the content list doubles the last two.
    EXPECT_EQ((StagingList::Row{row[6], row[7], row[8]}), (StagingList::Row{"se'o", "ke'y", "de's"}));
}

}  // namespace
}  // namespace dede::testing
