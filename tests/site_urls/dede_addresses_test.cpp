/*
 * Checks which old addresses are derived for DedeCMS items and categories. The tests start from
 * the category made by news(), change the fields that select a rule, and pass it with an item and
 * the site's settings to the address functions. Path lists are mostly compared whole and in order:
 * static addresses first, then the /plus script, then the /m script. A token that cannot be filled
 * in is reported beside the paths, so the script addresses survive it.
 */
#include "site_urls/dede_addresses.h"

#include <gtest/gtest.h>

using namespace dede::site_urls;

namespace dede::site_migration {
namespace {

using Paths = std::vector<std::string>;

// 2024-01-05 17:30 UTC: 2024-01-06 in DedeCMS's default zone (UTC+8).
constexpr std::int64_t kLateEvening = 1704475800;

// Returns a new category by value, so a test may change its copy freely. The name rule stays
// empty, which selects the default rule.
DedeCategory news() {
    DedeCategory category;
    category.id = 2;
    category.typedir = "{cmspath}/a/news";
    return category;
}

TEST(DedeAddresses, ItemsFollowTheRuleTheirDateAndTheirOwnFileName) {
    struct Case {
        const char* what;
        std::string namerule;
        std::string filename;
        int zone;
        std::string expected;
    };
    // 17:30 UTC plus 8 hours is 01:30 on the next day, so zone 8 gives 0106 and zone 0 gives 0105.
    // {timestamp} is the raw number, whatever the zone.
    const std::vector<Case> cases = {
        {"default rule, date in UTC+8", "", "", 8, "/a/news/2024/0106/7.html"},
        {"another zone", "", "", 0, "/a/news/2024/0105/7.html"},
        {"own file name replaces the file part", "", "about-us", 8, "/a/news/2024/0106/about-us.html"},
        {"timestamp and aid", "{typedir}/{timestamp}_{aid}.htm", "", 8, "/a/news/1704475800_7.htm"},
        {"cmspath in the rule", "{cmspath}/arc/{aid}.html", "", 8, "/arc/7.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DedeCategory category = news();
        category.namerule = c.namerule;
        // The three trailing zeros leave the item its static address; the dynamic-only test below
        // changes them one at a time.
        const DedeItem item{7, 2, kLateEvening, c.filename, 0, 0, 0};
        // The offset is passed in seconds: zone 8 becomes 28800.
        const DedeAddresses found = item_addresses(item, category, {"", c.zone * 3600});
        EXPECT_EQ(found.paths, (Paths{c.expected, "/plus/view.php?aid=7", "/m/view.php?aid=7"}));
    }
}

TEST(DedeAddresses, CmspathFillsTypedirAndPrefixesTheScripts) {
    const DedeItem item{7, 2, kLateEvening, "", 0, 0, 0};
    EXPECT_EQ(item_addresses(item, news(), {"/cms", 8 * 3600}).paths,
              (Paths{"/cms/a/news/2024/0106/7.html", "/cms/plus/view.php?aid=7", "/cms/m/view.php?aid=7"}));
}

TEST(DedeAddresses, DynamicOnlyItemsHaveOnlyTheirScripts) {
    const Paths scripts{"/plus/view.php?aid=7", "/m/view.php?aid=7"};
    // Each item differs from a static one in a single trailing field (-1, -1 or 5), so each value
    // must be enough by itself to drop the static path.
    for (const DedeItem& item :
         {DedeItem{7, 2, kLateEvening, "", -1, 0, 0}, DedeItem{7, 2, kLateEvening, "", 0, -1, 0},
          DedeItem{7, 2, kLateEvening, "", 0, 0, 5}})
        EXPECT_EQ(item_addresses(item, news(), {}).paths, scripts);
}

TEST(DedeAddresses, PinyinRulesCannotBeComputedUnlessTheFileNameReplacesThem) {
    DedeCategory category = news();
    category.namerule = "{typedir}/{pinyin}.html";
    // The time may be 0 because this rule holds no date token.
    const DedeAddresses found = item_addresses({7, 2, 0, "", 0, 0, 0}, category, {});
    EXPECT_EQ(found.not_computable, "{pinyin}");
    EXPECT_EQ(found.paths, (Paths{"/plus/view.php?aid=7", "/m/view.php?aid=7"}));
    // The item's own name replaces "{pinyin}.html", and the token goes with it.
    EXPECT_TRUE(item_addresses({7, 2, 0, "own", 0, 0, 0}, category, {}).not_computable.empty());
    // {cc} stands in the folder part, which an own file name does not replace, so the address
    // stays uncomputable.
    category.namerule = "{typedir}/{cc}/{aid}.html";
    EXPECT_EQ(item_addresses({7, 2, 0, "own", 0, 0, 0}, category, {}).not_computable, "{cc}");
}

TEST(DedeAddresses, CategoriesFollowIsdefaultIspartAndNamerule2) {
    DedeCategory category = news();
    // The same category is changed step by step from here on, so defaultname and, once set,
    // namerule2 still apply in the later blocks.
    category.isdefault = 1;
    category.defaultname = "default.htm";
    EXPECT_EQ(category_addresses(category, {}).paths,
              (Paths{"/a/news/", "/a/news/default.htm", "/plus/list.php?tid=2", "/m/list.php?tid=2"}));
    // The page is passed as text, so a placeholder such as "N" below works as well as a number.
    EXPECT_EQ(list_page_address(category, {}, "3"), "/a/news/list_2_3.html");

    category.isdefault = 0;  // the first list page is its page
    EXPECT_EQ(category_addresses(category, {}).paths, (Paths{"/plus/list.php?tid=2", "/m/list.php?tid=2"}));
    category.namerule2 = "{typedir}/p{page}-{tid}.htm";
    EXPECT_EQ(list_page_address(category, {"/cms", 8 * 3600}, "N"), "/cms/a/news/pN-2.htm");

    category.isdefault = -1;  // dynamic only
    EXPECT_EQ(category_addresses(category, {}).paths, (Paths{"/plus/list.php?tid=2", "/m/list.php?tid=2"}));
    EXPECT_FALSE(list_page_address(category, {}, "1"));

    category.isdefault = 0;
    // ispart 1 brings the cover page back although isdefault is 0.
    category.ispart = 1;  // a cover page: its default page, no lists
    EXPECT_EQ(category_addresses(category, {}).paths,
              (Paths{"/a/news/", "/a/news/default.htm", "/plus/list.php?tid=2", "/m/list.php?tid=2"}));
    EXPECT_FALSE(list_page_address(category, {}, "1"));

    category.ispart = 2;  // an external link
    category.typedir = "http://other.example/";
    EXPECT_TRUE(category_addresses(category, {}).paths.empty());
    EXPECT_FALSE(list_page_address(category, {}, "1"));
    // Only the number of paths is checked: two instead of the three a static item has.
    EXPECT_TRUE(item_addresses({7, 2, 0, "", 0, 0, 0}, category, {}).paths.size() == 2);
}

}  // namespace
}  // namespace dede::site_migration
