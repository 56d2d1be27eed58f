/*
 * Feeds items and categories to a planner, closes it with finish() and checks the resulting plan.
 * Single redirects, pattern rules for list pages, and lists of conflicting, uncomputable and
 * refused addresses are looked at separately. The order of the add calls matters in the clash
 * test: the first to claim an address keeps it and the later one is listed. The helpers read the
 * plan through each_redirect, which leaves out the pages covered by list rules.
 */
#include "site_urls/url_plan.h"

#include <gtest/gtest.h>

using namespace dede::site_profile;
using namespace dede::site_urls;

namespace dede::site_migration {
namespace {

constexpr std::int64_t kJan6 = 1704502800;  // 2024-01-06 09:00 in UTC+8

DedeCategory category(std::int64_t id, std::string typedir) {
    DedeCategory c;
    c.id = id;
    c.typedir = std::move(typedir);
    return c;
}

// Copies the redirects into a vector so that they can be counted and searched. List pages are
// missing here, but redirected() counts them.
std::vector<Redirect> redirects_of(const UrlPlan& plan) {
    std::vector<Redirect> all;
    plan.each_redirect([&all](const Redirect& r) { all.push_back(r); });
    return all;
}

// Returns the first redirect from exactly this old address, or nothing if the address does not
// redirect.
std::optional<Redirect> find(const UrlPlan& plan, std::string_view old_path) {
    for (const Redirect& r : redirects_of(plan))
        if (r.old_path == old_path) return r;
    return std::nullopt;
}

// With the default templates, what the migration writes keeps the static
// addresses of items and categories: the dynamic ones redirect, and the list
// pages lead to the address NuvokCMS serves page N at.
TEST(UrlPlan, DefaultTemplatesKeepStaticAddressesAndRedirectDynamicOnesAndListPages) {
    UrlPlanner planner({}, {});
    const DedeCategory news = category(2, "{cmspath}/a/news");
    const NuvokCategory nuvok{"2", "a/news"};
    planner.add_item({5, 2, kJan6, "", 0, 0, 0}, news, nuvok, {5, "2", "2024/0106/5"});
    planner.add_item({6, 2, kJan6, "birthday", 0, 0, 0}, news, nuvok, {6, "2", "2024/0106/birthday"});
    planner.add_category(news, nuvok, 25);
    const UrlPlan plan = planner.finish();
    EXPECT_EQ(plan.unchanged, 2);  // two items
    // ASSERT rather than EXPECT, because the lines below read element 0.
    ASSERT_EQ(plan.list_rules.size(), 1u);
    EXPECT_EQ(plan.list_rules[0].old_before, "/a/news/list_2_");
    EXPECT_EQ(plan.list_rules[0].old_after, ".html");
    // The page number goes between the two halves: page 3 moves from /a/news/list_2_3.html to
    // /a/news_3/.
    EXPECT_EQ(plan.list_rules[0].new_before, "/a/news_");
    EXPECT_EQ(plan.list_rules[0].new_after, "/");
    // A partly filled last page counts: 25 items need 3 pages, as 11 items need 2 in the next
    // test.
    EXPECT_EQ(plan.list_rules[0].pages, 3);
    ASSERT_TRUE(find(plan, "/plus/view.php?aid=6"));
    EXPECT_EQ(find(plan, "/plus/view.php?aid=6")->new_path, "/a/news/2024/0106/birthday.html");
    EXPECT_EQ(find(plan, "/m/list.php?tid=2")->new_path, "/a/news/");
    // Two script addresses for each of the two items and two for the category make 6; the list
    // pages are not among them.
    EXPECT_EQ(redirects_of(plan).size(), 6u);
    EXPECT_TRUE(plan.conflicts.empty());
}

TEST(UrlPlan, OtherTemplatesRedirectStaticAddressesAndListPagesByPattern) {
    UrlsProfile urls{"/{scode}/{id}.html", "/list/{scode}/", "/list/{scode}/{page}/", ""};
    UrlPlanner planner(urls, {});
    DedeCategory news = category(2, "/a/news");
    // The content template uses {id}, so the file name 2024/0106/5 plays no part and the new
    // address is /12/5.html.
    planner.add_item({5, 2, kJan6, "", 0, 0, 0}, news, {"12", "a/news"}, {5, "12", "2024/0106/5"});
    planner.add_category(news, {"12", "a/news"}, 11);
    const UrlPlan plan = planner.finish();
    EXPECT_EQ(find(plan, "/a/news/2024/0106/5.html")->new_path, "/12/5.html");
    ASSERT_EQ(plan.list_rules.size(), 1u);
    const ListRule& rule = plan.list_rules[0];
    EXPECT_EQ(rule.old_before + "N" + rule.old_after, "/a/news/list_2_N.html");
    EXPECT_EQ(rule.new_before + "N" + rule.new_after, "/list/12/N/");
    EXPECT_EQ(rule.pages, 2);
    EXPECT_EQ(plan.redirected(), 3 + 2 + 2);  // the item, the dynamic list, two list pages
}

TEST(UrlPlan, ClashesConflictsAndUnexpressibleAddressesAreListed) {
    UrlsProfile urls;
    urls.content = "/{sort}/{filename}.html";
    UrlPlanner planner(urls, {});
    DedeCategory news = category(2, "/a/news");
    DedeCategory twin = category(3, "/a/news");  // the same folder: its cover page clashes
    twin.ispart = 1;
    DedeCategory pinyin = category(4, "/a/py");
    pinyin.namerule = "{typedir}/{pinyin}.html";
    DedeCategory hostile = category(5, "/a/../etc");
    planner.add_item({5, 2, kJan6, "", 0, 0, 0}, news, {"2", "a/news"}, {5, "2", "same"});
    // Both items want /a/news/same.html. Item 5 came first and keeps it, so item 6 is the
    // conflict.
    planner.add_item({6, 2, kJan6, "", 0, 0, 0}, news, {"2", "a/news"}, {6, "2", "same"});
    planner.add_item({7, 4, kJan6, "", 0, 0, 0}, pinyin, {"4", "a/py"}, {7, "4", "x"});
    // With isdefault still 0, this call claims only script and list addresses and leaves /a/news/
    // free for the twin.
    planner.add_category(news, {"2", "a/news"}, 1);
    news.isdefault = 1;
    planner.add_category(twin, {"3", "b"}, 0);
    // The category comes again, now with a cover page, and meets the twin's claim on /a/news/ and
    // /a/news/index.html. Its script addresses repeat with the same targets, which is no conflict.
    planner.add_category(news, {"2", "a/news"}, 1);
    planner.add_category(hostile, {"5", "etc"}, 0);
    const UrlPlan plan = planner.finish();

    std::vector<std::string> conflicts;
    for (const UrlProblem& p : plan.conflicts) conflicts.push_back(std::to_string(p.id) + " " + p.address);
    // The comparison covers the order as well: item 6 first, then the two cover addresses of
    // category 2.
    EXPECT_EQ(conflicts,
              (std::vector<std::string>{"6 /a/news/same.html", "2 /a/news/", "2 /a/news/index.html"}));
    ASSERT_EQ(plan.not_computable.size(), 1u);
    EXPECT_EQ(plan.not_computable[0].id, 7);
    EXPECT_EQ(plan.refused.size(), 1u);  // list pages under /a/../etc
    EXPECT_EQ(plan.refused[0].id, 5);
    // Only the static address of item 7 is lost to {pinyin}.
    EXPECT_TRUE(find(plan, "/plus/view.php?aid=7"));  // its dynamic address still redirects
}

TEST(UrlPlan, TemplateTokensArePercentEncoded) {
    // The slashes around the sort value do not double those of the template, and the other bytes
    // are encoded one by one: the blank as %20, the quote as %22.
    EXPECT_EQ(expand_url_template("/{sort}/{filename}-{id}.html", {"1", "/新闻/", "a b\"c", "7", {}}),
              "/%E6%96%B0%E9%97%BB/a%20b%22c-7.html");
}

}  // namespace
}  // namespace dede::site_migration
