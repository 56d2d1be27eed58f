#include "site_urls/site_links.h"

#include <gtest/gtest.h>

using namespace dede::site_files;
using namespace dede::site_urls;
using namespace dede::site_profile;

namespace dede::site_migration {
namespace {

constexpr std::int64_t kJan6 = 1704502800;  // 2024-01-06 09:00 in UTC+8

// Item 5 moved to /12/5.html, item 6 kept at /12/6.html, category 2 with
// its list pages moved, on the old hosts www.old.cn and old.cn.
struct Site {
    UrlPlan plan;
    SiteLinks links;

    static UrlPlan make_plan() {
        UrlsProfile urls{"/{scode}/{filename}.html", "/list/{scode}/", "/list/{scode}/{page}/", ""};
        UrlPlanner planner(urls, {});
        DedeCategory news;
        news.id = 2;
        news.typedir = "/a/news";
        planner.add_item({5, 2, kJan6, "", 0, 0, 0}, news, {"12", "a/news"}, {5, "12", "5"});
        DedeCategory kept;
        kept.id = 3;
        kept.typedir = "/12";
        kept.namerule = "{typedir}/{aid}.html";
        planner.add_item({6, 3, kJan6, "", 0, 0, 0}, kept, {"12", "12"}, {6, "12", "6"});
        planner.add_category(news, {"12", "a/news"}, 30);
        return planner.finish();
    }
    Site() : plan(make_plan()), links(plan, OldAddresses({"http://www.old.cn/cms", "https://old.cn"})) {}
};

constexpr std::string_view kPage = "/a/news/2024/0106/6.html";

TEST(SiteLinks, TheThreeLinkFormsBecomeTheNewAddress) {
    const Site site;
    struct Case {
        std::string_view body, expected;
        std::int64_t rewritten;
    };
    const Case cases[] = {
        // On an old host (its path does not count), any case, either scheme.
        {R"(<a href="http://WWW.old.cn/a/news/2024/0106/5.html">x</a>)", R"(<a href="/12/5.html">x</a>)", 1},
        {R"(<a href='//old.cn/plus/view.php?aid=5'>x</a>)", R"(<a href='/12/5.html'>x</a>)", 1},
        // Root-relative, with its fragment and percent-encoding.
        {R"(<a href="/a/news/2024/0106/%35.html#top">x</a>)", R"(<a href="/12/5.html#top">x</a>)", 1},
        // Relative to the page it is on, unquoted, and a list page by its pattern.
        {"<a href=5.html>x</a><a href=../../list_2_3.html>y</a>",
         R"(<a href="/12/5.html">x</a><a href="/list/12/3/">y</a>)", 2},
        // An unchanged address written relative to a page becomes root-relative.
        {R"(<A HREF="./../../../../12/6.html">x</A>)", R"(<A HREF="/12/6.html">x</A>)", 1},
        // Elsewhere, anchors, other attributes and what the plan does not map stay byte for byte.
        {R"(<a href="http://other.cn/a/news/2024/0106/5.html">x</a><a href="#5">y</a>)"
         R"(<img src="/a/news/2024/0106/5.html"><a href='/12/6.html' >z</a>)",
         R"(<a href="http://other.cn/a/news/2024/0106/5.html">x</a><a href="#5">y</a>)"
         R"(<img src="/a/news/2024/0106/5.html"><a href='/12/6.html' >z</a>)",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const LinkScan scan = site.links.rewrite(c.body, kPage);
        EXPECT_EQ(scan.text, c.expected);
        EXPECT_EQ(scan.rewritten, c.rewritten);
        EXPECT_TRUE(scan.unknown.empty());
    }
}

TEST(SiteLinks, ASecondPassChangesNothing) {
    const Site site;
    const std::string body =
        "<p>前<a href=\"/plus/view.php?aid=5\">a</a> <a href=\"/a/news/list_2_2.html\">b</a>后</p>";
    const LinkScan first = site.links.rewrite(body, kPage);
    EXPECT_EQ(first.rewritten, 2);
    const LinkScan second = site.links.rewrite(first.text, kPage);
    EXPECT_EQ(second.rewritten, 0);
    EXPECT_EQ(second.text, first.text);
}

TEST(SiteLinks, PageLinksThePlanDoesNotMapAreNamedAndFilesAreNot) {
    const Site site;
    const LinkScan scan =
        site.links.rewrite(R"(<a href="/plus/view.php?aid=99">a</a><a href="../../../b/../c/7.html">b</a>)"
                           R"(<a href="/uploads/a.zip">c</a><a href="x.html">d</a>)",
                           kPage);
    EXPECT_EQ(scan.rewritten, 0);
    EXPECT_EQ(scan.unknown,
              (std::vector<std::string>{"/plus/view.php?aid=99", "/a/c/7.html", "/a/news/2024/0106/x.html"}));
    // Without the page, a relative link names nothing.
    EXPECT_EQ(site.links.rewrite(R"(<a href="5.html">x</a>)", "").rewritten, 0);
}

TEST(SiteLinks, AHostileNewAddressStaysInsideItsAttribute) {
    UrlPlanner planner({}, {});
    DedeCategory news;
    news.id = 2;
    news.typedir = "/a/news";
    planner.add_item({5, 2, kJan6, "", 0, 0, 0}, news, {"2", "a/\"news'<>"}, {5, "2", "x y&z"});
    const UrlPlan plan = planner.finish();
    const SiteLinks links(plan, OldAddresses({}));
    const LinkScan scan = links.rewrite(R"(<a href=/plus/view.php?aid=5 title=t>x</a>)", {});
    EXPECT_EQ(scan.text, R"(<a href="/a/%22news%27%3C%3E/x%20y%26z.html" title=t>x</a>)");
}

}  // namespace
}  // namespace dede::site_migration
