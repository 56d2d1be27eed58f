// The redirect files served by a real nginx and a real Apache httpd.

#include <gtest/gtest.h>

#include <sstream>

#include "site_urls/redirect_files.h"
#include "site_urls/url_plan.h"
#include "site_urls/url_text.h"
#include "support/scratch_folder.h"
#include "support/web_server.h"

using namespace dede::site_urls;
using namespace dede::site_profile;

namespace dede::site_migration {
namespace {

using testing::WebServer;
using testing::WebServerKind;

// Location headers are compared as whole strings, so this prefix must match in the written files
// and in the expected pairs.
constexpr std::string_view kNewSite = "https://new.example";
// 01:00 UTC, or 09:00 in UTC+8: the date folder is 2024/0105 in both zones.
constexpr std::int64_t kJan5 = 1704416400;

DedeCategory category(std::int64_t id, std::string typedir, int ispart = 0) {
    DedeCategory c;
    c.id = id;
    c.typedir = std::move(typedir);
    c.ispart = ispart;
    return c;
}

// The sample site's shape: a cover page, two list categories, an item with
// its own file name, a dynamic-only item; and addresses an old site's data
// can hold.
UrlPlan sample_plan(bool hostile) {
    // New item addresses start with the scode and old ones with the folder, so static addresses
    // move unless the two coincide.
    UrlsProfile urls{"/{scode}/{filename}.html", "/{sort}/", "/{sort}/p{page}/", std::string(kNewSite)};
    UrlPlanner planner(urls, {"", 8 * 3600});
    const DedeCategory news = category(1, "{cmspath}/a/news", 1);
    const DedeCategory company = category(2, "{cmspath}/a/news/company");
    DedeCategory industry = category(3, "{cmspath}/a/news/industry");
    industry.namerule = "{typedir}/{aid}.html";
    planner.add_category(news, {"1", "a/news"}, 0);
    planner.add_category(company, {"2", "a/news/company"}, 12);
    planner.add_category(industry, {"3", "a/news/industry"}, 1);
    // The last braces fill the content template: scode 2 and file name 2024/0105/1 give
    // /2/2024/0105/1.html.
    planner.add_item({1, 2, kJan5, "", 0, 0, 0}, company, {"2", "a/news/company"}, {1, "2", "2024/0105/1"});
    planner.add_item({2, 2, kJan5, "birthday", 0, 0, 0}, company, {"2", "a/news/company"},
                     {2, "2", "birthday"});
    // The -1 makes the item dynamic only, so just its two script addresses lead to /3/report.html.
    planner.add_item({3, 3, kJan5, "", 0, -1, 0}, industry, {"3", "a/news/industry"}, {3, "3", "report"});
    // An item whose address stays: only its dynamic ones redirect.
    const DedeCategory same = category(12, "/12");
    // Folder /12 and scode 12 coincide, so old and new are both /12/2024/0105/4.html.
    // expect_redirects asks for that address and must not get a 301, which would send the visitor
    // round in a loop.
    planner.add_item({4, 12, kJan5, "", 0, 0, 0}, same, {"12", "12"}, {4, "12", "2024/0105/4"});
    if (hostile) {
        // The folder holds characters that have a meaning in the server files: quotes, a blank, a
        // semicolon, braces and a dollar sign.
        const DedeCategory odd = category(9, "{cmspath}/a/odd \"q\" it's;{x}$y", 1);
        planner.add_category(odd, {"9", "odd"}, 0);
        // More than 200 bytes of folder name test long entries too: nginx rejects a map key that
        // does not fit its hash bucket.
        const DedeCategory chinese = category(10, "/新闻/" + std::string(200, 'l'));
        // The newline in the old name could end a line early, and the $1 in the new name must come
        // back as text, not as a captured group.
        planner.add_item({20, 10, kJan5, "a b;c$d{e}'f\"g\nh", 0, 0, 0}, chinese, {"10", "xinwen"},
                         {20, "10", "最新 \"报道\"$1"});
        planner.add_category(chinese, {"10", "xinwen"}, 3);
        // A category without items still has a first list page, and the ".." segment gets that
        // rule refused.
        planner.add_category(category(11, "/a/../etc"), {"11", "etc"}, 0);
    }
    return planner.finish();
}

struct Pair {
    std::string old_address, new_address;
};

// Takes the expected pairs from the plain list, so the servers' answers are checked against a
// second rendering of the same plan.
std::vector<Pair> pairs_of(const UrlPlan& plan) {
    std::vector<Pair> pairs;
    std::istringstream list(redirect_list(plan, kNewSite));
    for (std::string line; std::getline(list, line);) {
        // The first blank is the separator, because blanks and newlines inside addresses are
        // percent-encoded in the list.
        const std::size_t blank = line.find(' ');
        pairs.push_back({line.substr(0, blank), line.substr(blank + 1)});
    }
    return pairs;
}

void expect_redirects(WebServerKind kind, const UrlPlan& plan, std::size_t at_least) {
    ScratchFolder folder;
    std::string error;
    // Without the files there is nothing to serve. ASSERT leaves only this helper, not the test
    // that called it.
    ASSERT_TRUE(write_redirect_files(plan, kNewSite, folder.path(), error)) << error;
    const auto file = folder.file(kind == WebServerKind::nginx ? kNginxRedirectsFile : kApacheRedirectsFile);
    std::string check;
    // The server's own syntax check runs first, so a broken file is reported with the server's
    // message.
    EXPECT_EQ(WebServer::check(kind, file, check), 0) << check;
    WebServer server(kind, file);
    const std::vector<Pair> pairs = pairs_of(plan);
    // Without this minimum, an empty plan would pass the loop below without a single request.
    EXPECT_GE(pairs.size(), at_least);
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(pair.old_address);
        const auto answer = server.get(pair.old_address);
        EXPECT_EQ(answer.status, 301) << answer.error << server.log();
        EXPECT_EQ(answer.location, pair.new_address);
    }
    // Unchanged addresses and other pages are served as they are.
    for (const std::string unchanged : {"/index.html", "/12/2024/0105/4.html", "/plus/view.php?aid=99"})
        EXPECT_NE(server.get(unchanged).status, 301) << unchanged;
}

TEST(RedirectServers, NginxAnswersEveryOldAddressWithItsNewOne) {
    expect_redirects(WebServerKind::nginx, sample_plan(false), 15);
}

TEST(RedirectServers, ApacheAnswersEveryOldAddressWithItsNewOne) {
    expect_redirects(WebServerKind::apache, sample_plan(false), 15);
}

TEST(RedirectServers, HostileAddressesNeitherBreakNorExtendTheFiles) {
    // Both servers get the same plan, so a difference between them comes from their files or from
    // the servers themselves.
    const UrlPlan plan = sample_plan(true);
    EXPECT_EQ(plan.refused.size(), 1u);  // the list pages under /a/../etc
    expect_redirects(WebServerKind::nginx, plan, 20);
    expect_redirects(WebServerKind::apache, plan, 20);
}

}  // namespace
}  // namespace dede::site_migration
