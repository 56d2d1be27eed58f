// The pages a migrated site must have, and robots.txt as a polite check reads it.

#include "site_check/page_plan.h"

#include <gtest/gtest.h>

#include "site_check/page_text.h"
#include "site_check/robots.h"

using namespace dede::site_check;
using namespace dede::site_profile;
using namespace dede::site_urls;

namespace dede::site_migration {
namespace {

// Covers three steps of the site check that need no server here: planning pages from site rows,
// pulling text, pictures and links out of HTML, and reading rules from a robots.txt. The largest
// test fills the rows by hand, plans once and splits the result by kind through this helper. It
// keeps the order of the plan, so an expected list also fixes the order of addresses within its
// kind.
std::vector<std::string> addresses_of(const std::vector<PlannedPage>& pages, PageKind kind) {
    std::vector<std::string> found;
    for (const PlannedPage& page : pages)
        if (page.kind == kind) found.push_back(page.address);
    return found;
}

TEST(PagePlan, EveryPageTheMapPromisesAtItsTemplateAddress) {
    SiteRows rows;
    // Category 2 is a child of 1 and has no file name, so its address falls back to its code and
    // becomes /2/. Category 3 is flagged as a single page and has no list template.
    rows.categories = {{1, 0, "新闻", "1", "news", false, "newslist.html", "news.html"},
                       {2, 1, "公司新闻", "2", "", false, "newslist.html", "news.html"},
                       {3, 0, "关于我们", "3", "about", true, "", "about.html"}};
    // Sixteen items pass the page size of 15, so /news/ needs a second page even before the report
    // of its sub-category counts.
    for (std::int64_t id = 1; id <= 16; ++id) rows.items.push_back({"articles", id, id, "1", "", "标题", ""});
    rows.items.push_back({"articles", 17, 17, "2", "report", "报告", "正文"});
    // The page's address comes from category code 3, giving /about/; its own id 40 does not appear
    // in it.
    rows.items.push_back({"page", 3, 40, "3", "", "关于我们", "我们是"});
    rows.tag = "春节";
    rows.redirects = {{"/a/news/1.html", "/news/1.html", UrlKind::content, 1}};
    rows.new_site = "https://new.example";
    const std::vector<PlannedPage> pages = plan_pages(rows, {UrlsProfile{}});

    EXPECT_EQ(addresses_of(pages, PageKind::home), std::vector<std::string>{"/"});
    EXPECT_EQ(addresses_of(pages, PageKind::list), (std::vector<std::string>{"/news/", "/2/"}));
    // 16 items fill two of NuvokCMS's pages of 15; the sub-category's one does not.
    EXPECT_EQ(addresses_of(pages, PageKind::list_page), std::vector<std::string>{"/news_2/"});
    // The 17 are 16 articles and the report; the page row is planned as a single page. The count
    // is asserted first because front and back are undefined on an empty vector.
    const auto items = addresses_of(pages, PageKind::item);
    ASSERT_EQ(items.size(), 17u);
    EXPECT_EQ(items.front(), "/news/1.html");
    EXPECT_EQ(items.back(), "/2/report.html");
    EXPECT_EQ(addresses_of(pages, PageKind::single), std::vector<std::string>{"/about/"});
    EXPECT_EQ(addresses_of(pages, PageKind::search),
              std::vector<std::string>{"/search/?keyword=%E6%A0%87%E9%A2%98"});
    EXPECT_EQ(addresses_of(pages, PageKind::tag), std::vector<std::string>{"/tag/%E6%98%A5%E8%8A%82/"});
    EXPECT_EQ(addresses_of(pages, PageKind::redirect), std::vector<std::string>{"/a/news/1.html"});
    for (const PlannedPage& page : pages) {
        if (page.kind == PageKind::single) {
            EXPECT_EQ(page.title, "关于我们");
            EXPECT_EQ(page.body_start, "我们是");
        }
        if (page.kind == PageKind::redirect) {
            EXPECT_EQ(page.redirect_to, "https://new.example/news/1.html");
        }
        // A parent's list shows its sub-categories' items too.
        if (page.address == "/news/") {
            EXPECT_TRUE(page.item_links->contains("/2/report.html"));
        }
        if (page.address == "/2/") {
            EXPECT_EQ(page.item_links->size(), 1u);
        }
    }
}

TEST(PagePlan, SearchAndTagPagesFollowTheSitesAddressPrefix) {
    UrlsProfile urls;
    urls.category = "/?{sort}/";
    // This prefix already holds a question mark, so the keyword is joined with an ampersand; the
    // /index.php/ prefix below has none and starts its query itself.
    EXPECT_EQ(default_search_page(urls), "/?search/&keyword={keyword}");
    EXPECT_EQ(default_tag_page(urls), "/?tag/{tag}/");
    urls.category = "/index.php/{sort}/";
    EXPECT_EQ(default_search_page(urls), "/index.php/search/?keyword={keyword}");
}

TEST(PageText, VisibleTextPicturesAndLinksAsABrowserParsesThem) {
    const PageText page = page_text(
        "<html><head><title>标题 &amp; 副题</title><script>var x = '{dede:x}';</script></head>"
        "<body><p>第一段&nbsp;文字</p>\n\n<p>第二段<img src=\"/a.jpg\"><a "
        "href=\"/b.html\">链接</a></p></body></html>");
    EXPECT_EQ(page.text, "标题 & 副题 第一段 文字 第二段 链接");
    EXPECT_EQ(page.pictures, std::vector<std::string>{"/a.jpg"});
    EXPECT_EQ(page.links, std::vector<std::string>{"/b.html"});
    // The bytes are an ideographic space and a no-break space. The literal is split because c and
    // d are hex digits and would be read as part of the escape before them.
    EXPECT_EQ(without_blanks("a b\xE3\x80\x80"
                             "c\xC2\xA0"
                             "d"),
              "abcd");
    // The limit counts characters, not bytes: these four take 12 bytes in UTF-8.
    EXPECT_EQ(text_start("<p>春节放假七天</p>", 4), "春节放假");
}

TEST(Robots, TheProgramsOwnGroupWinsOverEveryRobots) {
    const std::string text =
        "User-agent: *\nDisallow: /private/\n\nUser-agent: Dede2Nuvok\nUser-agent: other\n"
        "Disallow: /search/  # expensive\nCrawl-delay: 2\n";
    // The name matches whatever its case, and two User-agent lines in a row share the rules below
    // them.
    const RobotsRules own = read_robots(text, "dede2nuvok");
    EXPECT_FALSE(own.allows("/search/?keyword=a"));
    // A group of the program's own replaces the one for every robot instead of adding to it.
    EXPECT_TRUE(own.allows("/private/x.html"));
    EXPECT_DOUBLE_EQ(own.crawl_delay, 2);
    const RobotsRules everyone = read_robots(text, "somebot");
    EXPECT_FALSE(everyone.allows("/private/x.html"));
    EXPECT_TRUE(everyone.allows("/search/"));
    // An empty Disallow forbids nothing.
    EXPECT_TRUE(read_robots("User-agent: *\nDisallow:\n", "dede2nuvok").allows("/"));
}

}  // namespace
}  // namespace dede::site_migration
