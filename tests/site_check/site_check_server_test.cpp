// The check against a real nginx serving a migrated site's pages as files,
// once with faults planted in it and once clean.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "site_check/check_report.h"
#include "site_check/page_text.h"
#include "site_check/site_check.h"
#include "support/web_server.h"

using namespace dede::site_check;
using namespace dede::site_profile;
using namespace dede::site_urls;

namespace dede::site_migration {
namespace {

using testing::WebServer;

// Plans pages from made-up rows, writes matching files below nginx's www folder and runs
// check_pages on them within the test process. The rows and the files take titles and bodies from
// the same two functions, so what is expected and what is served agree until a fault is planted.
// nginx's access log serves as an independent witness: it shows what was asked for, over how many
// connections and how fast. The faults flag has to be the same for the files and for the server's
// configuration, because the wrong redirect and the slow page depend on the latter.
constexpr int kItems = 20;

// The id is part of the text, so one item's body cannot pass for another's.
std::string body_of(int id) {
    return "<p>第" + std::to_string(id) + "条新闻的正文：全体员工春节放假七天。</p>";
}
std::string title_of(int id) { return "公司新闻第" + std::to_string(id) + "条"; }

// The rows the migration map names, with the DedeCMS title and body each page must show.
SiteRows site_rows() {
    SiteRows rows;
    rows.categories = {{1, 0, "新闻", "1", "news", false, "newslist.html", "news.html"},
                       {2, 0, "关于我们", "2", "about", true, "", "about.html"}};
    // Holds the start of the visible text, not the HTML, since that is what a served page is
    // compared with.
    for (int id = 1; id <= kItems; ++id)
        rows.items.push_back(
            {"articles", id, id, "1", "", title_of(id), text_start(body_of(id), kBodyStartCharacters)});
    // The category code 2 leads to /about/, the address at which write_site puts this page.
    rows.items.push_back(
        {"page", 2, 100, "2", "", "关于我们", text_start("<p>我们是一家公司。</p>", kBodyStartCharacters)});
    rows.tag = "news";
    // The first redirect stays right in both variants of the site; the second can be sent to the
    // wrong item by site_config. No new site is set in these rows, so the expected targets remain
    // bare paths.
    rows.redirects = {{"/a/news/1.html", "/news/1.html", UrlKind::content, 1},
                      {"/a/news/8.html", "/news/8.html", UrlKind::content, 8}};
    return rows;
}

void write(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Every page carries the same logo and a link to another host. The first shows whether a shared
// picture is asked for once, the second whether foreign hosts are left alone. The extra markup
// lands in the navigation, outside the item's body.
std::string page(const std::string& title, const std::string& body, const std::string& extra = {}) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
           "</title></head><body><nav><a href=\"/\">首页</a> <a href=\"/news/\">新闻</a>" + extra +
           "</nav><img src=\"/uploads/logo.png\"><a href=\"http://localhost:1/elsewhere.html\">别处</a><h1>" +
           title + "</h1><div>" + body + "</div></body></html>";
}

// The site as NuvokCMS would serve it; `faults` plants one fault in each of a few pages.
void write_site(const std::filesystem::path& www, bool faults) {
    std::string list;
    for (int id = 1; id <= kItems; ++id)
        list += "<li><a href=\"/news/" + std::to_string(id) + ".html\">" + title_of(id) + "</a></li>";
    write(www / "index.html", page("首页", "欢迎"));
    write(www / "news/index.html", page("新闻", "<ul>" + list + "</ul>"));
    // Twenty items at 15 to a page give the plan a second list page, so it needs a file.
    write(www / "news_2/index.html", page("新闻 第2页", "<ul>" + list + "</ul>"));
    write(www / "about/index.html", page("关于我们", "<p>我们是一家公司。</p>"));
    write(www / "search/index.html", page("搜索", "<ul>" + list + "</ul>"));
    write(www / "tag/news/index.html", page("标签", "<ul>" + list + "</ul>"));
    write(www / "uploads/logo.png", "png");
    write(www / "uploads/photo.jpg", "jpg");
    // The file exists, but site_config makes the server answer HEAD for it with 405; a checker
    // that trusted HEAD alone would call it broken.
    write(www / "uploads/no-head.jpg", "jpg");
    for (int id = 1; id <= kItems; ++id) {
        std::string extra, body = body_of(id);
        if (faults && id == 2)
            extra =
                "{dede:channel type='top'}<a href='[field:typelink/]'>[field:typename/]</a>{/dede:channel}";
        // Item 4 has a picture in both variants. The difference is that missing.jpg is never
        // written, so nginx answers 404 for it.
        if (id == 4)
            body += faults ? "<img src=\"/uploads/missing.jpg\">" : "<img src=\"/uploads/photo.jpg\">";
        if (id == 1) body += "<img src=\"/uploads/no-head.jpg\">";
        // The title is kept, so the body is the one thing that differs.
        if (faults && id == 5) body = "<p>这段正文在迁移中被换掉了。</p>";
        // Without a file the item's address answers 404, while the lists still link to it.
        if (faults && id == 3) continue;
        std::string text = page(title_of(id), body, extra);
        // nginx serves this with status 200, so the fault can be told only from the text.
        if (faults && id == 6) text = "<html><body><p>模板文件news.html不存在！</p></body></html>";
        // Long enough that the slow location takes seconds.
        if (id == 7) text += "<!--" + std::string(12000, 'x') + "-->";
        write(www / "news" / (std::to_string(id) + ".html"), text);
    }
}

// The first block belongs to nginx's http level, where log_format is allowed, the second to the
// server. The order of the logged fields must match logged_line: time, method, connections and
// host bare, then target, agent and cookie in quotes. The cookie is set on answers so that the log
// can show whether the client ever sends it back.
WebServer::NginxLines site_config(bool faults) {
    return {
        "    log_format check '$msec $request_method $connections_active $host \"$request_uri\" "
        "\"$http_user_agent\" \"$http_cookie\"';\n",
        "        access_log @DIR@/access.log check;\n"
        "        add_header Set-Cookie \"visitor=1\";\n"
        // A server that refuses HEAD for what it serves to GET.
        "        location = /uploads/no-head.jpg { if ($request_method = HEAD) { return 405; } }\n"
        "        location = /a/news/1.html { return 301 /news/1.html; }\n"
        "        location = /a/news/8.html { return 301 /news/" +
            std::string(faults ? "9" : "8") + ".html; }\n" +
            (faults ? "        location = /news/7.html { limit_rate 4k; }\n" : "")};
}

// One request as the log tells it. nginx writes a dash for a header the client did not send, which
// is how a missing agent or cookie is recognised.
struct Logged {
    double time = 0;
    std::string method, host, target, agent, cookie;
    int connections = 0;
};

// The first four fields hold no blanks and are read as words; the rest are taken from between
// pairs of quotes, as an agent may contain blanks. A line with fewer than three quoted fields
// makes at() throw.
Logged logged_line(const std::string& line) {
    std::istringstream fields(line);
    Logged logged;
    fields >> logged.time >> logged.method >> logged.connections >> logged.host;
    std::string rest;
    std::getline(fields, rest);
    std::vector<std::string> quoted;
    for (std::size_t at = rest.find('"'); at != std::string::npos; at = rest.find('"', at + 1)) {
        const std::size_t end = rest.find('"', at + 1);
        quoted.push_back(rest.substr(at + 1, end - at - 1));
        // Moves to the closing quote, so that the loop's next search starts behind it and finds an
        // opening one.
        at = end;
    }
    logged.target = quoted.at(0);
    logged.agent = quoted.at(1);
    logged.cookie = quoted.at(2);
    return logged;
}

// The requests of the check, in the server's log. nginx writes a request's
// line once it has answered, so the check may end before its last line is
// there: a last request of the test's own marks the end. The test's own
// requests (the start-up's and that one) have no user agent.
std::vector<Logged> access_log(const WebServer& server) {
    server.get("/end-of-log");
    std::vector<Logged> lines;
    // Fifty attempts 20 ms apart wait about a second at most; after that, whatever has been read
    // is returned.
    for (int attempt = 0; attempt < 50; ++attempt, usleep(20'000)) {
        // Each attempt reads the log from its start, so lines kept from the one before would be
        // counted twice.
        lines.clear();
        std::ifstream in(server.folder() / "access.log");
        bool ended = false;
        for (std::string line; std::getline(in, line);) {
            Logged logged = logged_line(line);
            ended = ended || logged.target == "/end-of-log";
            if (logged.agent != "-") lines.push_back(std::move(logged));
        }
        if (ended) break;
    }
    return lines;
}

CheckSettings settings_for(const WebServer& server) {
    CheckSettings settings;
    settings.site = server.base();
    settings.redirects = true;
    // In seconds. Item 7 is padded by 12000 bytes and sent at 4k a second when faults are planted,
    // so it takes nearly three. The clean site has the same padding but no rate limit.
    settings.slow = 1.0;
    return settings;
}

TEST(SiteCheckServer, EachPlantedFaultIsFoundOnceWithItsReason) {
    WebServer server(site_config(true));
    write_site(server.www(), true);
    const std::vector<PlannedPage> pages = plan_pages(site_rows(), {UrlsProfile{}});
    const std::atomic<bool> stop{false};
    const SiteCheck check = check_pages(pages, settings_for(server), stop);
    ASSERT_TRUE(check.error.empty()) << check.error;
    EXPECT_TRUE(check.finished);
    // Pages with a fault count as checked too, as do the redirects.
    EXPECT_EQ(check.checked(), static_cast<std::int64_t>(pages.size()));
    const std::string base = server.base();
    // The wrong redirect is listed under its old address, the one that was asked for.
    const std::map<std::string, ProblemKind> expected = {
        {base + "/news/2.html", ProblemKind::template_code},
        {base + "/news/3.html", ProblemKind::status},
        {base + "/news/4.html", ProblemKind::broken_picture},
        {base + "/news/5.html", ProblemKind::body_differs},
        {base + "/news/6.html", ProblemKind::template_missing},
        {base + "/news/7.html", ProblemKind::slow},
        {base + "/a/news/8.html", ProblemKind::redirect}};
    std::map<std::string, ProblemKind> found;
    for (const WrongPage& wrong : check.wrong) {
        // The map below keeps one kind for an address, so a second problem on a page would go
        // unnoticed without this. It also makes front() valid in the loops that follow.
        ASSERT_EQ(wrong.problems.size(), 1u) << wrong.address << ": " << wrong.problems.front().detail;
        found[wrong.address] = wrong.problems.front().kind;
    }
    EXPECT_EQ(found, expected) << check_csv(check);
    for (const WrongPage& wrong : check.wrong) {
        const PageProblem& problem = wrong.problems.front();
        SCOPED_TRACE(wrong.address);
        EXPECT_FALSE(problem.hint.empty());
        if (problem.kind == ProblemKind::template_code) {
            EXPECT_NE(problem.detail.find("{dede:channel type='top'}"), std::string::npos) << problem.detail;
            EXPECT_NE(problem.hint.find("news.html"), std::string::npos);
            EXPECT_EQ(wrong.item, "文章 2《公司新闻第2条》");
        }
        if (problem.kind == ProblemKind::status) {
            EXPECT_EQ(problem.detail, "状态码 404");
        }
        if (problem.kind == ProblemKind::broken_picture) {
            EXPECT_EQ(problem.detail, base + "/uploads/missing.jpg 状态码 404");
        }
        if (problem.kind == ProblemKind::body_differs) {
            EXPECT_NE(problem.detail.find("第5条新闻的正文"), std::string::npos);
        }
        if (problem.kind == ProblemKind::template_missing) {
            EXPECT_NE(problem.hint.find("news.html"), std::string::npos);
        }
        // The server sends item 8 to item 9, and the detail has to name both the target found and
        // the one expected.
        if (problem.kind == ProblemKind::redirect) {
            EXPECT_EQ(problem.detail, "跳转到 " + base + "/news/9.html，应跳转到 /news/8.html");
        }
    }
    EXPECT_EQ(check_verdict(check), "检查了 " + std::to_string(pages.size()) + " 个页面，7 个有问题。");
    const std::string html = check_html(check);
    EXPECT_NE(html.find("模板文件不存在"), std::string::npos);
    EXPECT_EQ(html.find("<link"), std::string::npos);  // self-contained
    // Each picture and link once, whatever the number of pages that show it;
    // nothing of another host, nothing but GET and HEAD, no cookie sent back.
    std::map<std::string, int> asked;
    for (const Logged& logged : access_log(server)) {
        ++asked[logged.target];
        EXPECT_TRUE(logged.method == "GET" || logged.method == "HEAD") << logged.method;
        EXPECT_EQ(logged.host, "127.0.0.1");
        EXPECT_EQ(logged.cookie, "-");
        EXPECT_TRUE(logged.agent.starts_with("dede2nuvok/")) << logged.agent;
    }
    EXPECT_EQ(asked["/uploads/logo.png"], 1);
    EXPECT_EQ(asked["/uploads/missing.jpg"], 1);
    EXPECT_EQ(asked["/uploads/no-head.jpg"], 2);  // HEAD refused, then GET
    // This page is a planned item, a link on the lists and the target of a redirect, and is still
    // fetched a single time.
    EXPECT_EQ(asked["/news/1.html"], 1);
}

TEST(SiteCheckServer, ACleanCopyPassesWithinTheLimits) {
    WebServer server(site_config(false));
    write_site(server.www(), false);
    const std::vector<PlannedPage> pages = plan_pages(site_rows(), {UrlsProfile{}});
    CheckSettings settings = settings_for(server);
    settings.parallel = 3;
    const std::atomic<bool> stop{false};
    std::int64_t reported = 0;
    const SiteCheck check =
        check_pages(pages, settings, stop, [&](const CheckProgress& p) { reported = p.done; });
    EXPECT_TRUE(check.all_right()) << check_csv(check);
    EXPECT_EQ(check_verdict(check), "全部 " + std::to_string(pages.size()) + " 个页面都正常。");
    // Progress counts pages and the pictures and links together, so its last value must be the sum
    // of both.
    EXPECT_EQ(reported, check.checked() + check.resources);
    const std::vector<Logged> unpaced = access_log(server);
    ASSERT_GE(unpaced.size(), pages.size());
    // nginx logs how many client connections are active as it writes each line; the highest value
    // shows how parallel the check really was.
    int most = 0;
    for (const Logged& line : unpaced) most = std::max(most, line.connections);
    EXPECT_LE(most, 3);
    EXPECT_GE(most, 2);  // the limit is that of parallel requests, not one at a time

    settings.per_second = 20;
    EXPECT_TRUE(check_pages(pages, settings, stop).all_right());
    const std::vector<Logged> all = access_log(server);
    // Both runs write to the same log, so the lines of the first, counted above, are skipped to
    // leave those of the paced run.
    const std::vector<Logged> paced(all.begin() + static_cast<std::ptrdiff_t>(unpaced.size()), all.end());
    ASSERT_GE(paced.size(), pages.size());
    // No second holds more than the rate's requests (one more for where the windows fall).
    for (const Logged& line : paced) {
        const auto within = std::count_if(paced.begin(), paced.end(), [&](const Logged& other) {
            return other.time >= line.time && other.time < line.time + 1.0;
        });
        EXPECT_LE(within, 21);
    }
    // At 20 requests a second, n requests span at least (n - 1) / 20 seconds: 41 of them need 2.
    // The 0.1 allows for small shifts in the logged times.
    EXPECT_GE(paced.back().time - paced.front().time, (static_cast<double>(paced.size()) - 1) / 20 - 0.1);
}

TEST(SiteCheckServer, AStopReportsWhatWasCheckedAndPoliteKeepsToRobots) {
    WebServer server(site_config(false));
    write_site(server.www(), false);
    // There is no group for the program itself, so the one for every robot applies to it.
    write(server.www() / "robots.txt", "User-agent: *\nDisallow: /search/\n");
    const std::vector<PlannedPage> pages = plan_pages(site_rows(), {UrlsProfile{}});
    CheckSettings settings = settings_for(server);
    settings.polite = true;
    // With one request at a time nothing else is under way when the stop is set, which makes the
    // count of exactly 5 below dependable.
    settings.parallel = 1;
    std::atomic<bool> stop{false};
    const SiteCheck check = check_pages(pages, settings, stop, [&](const CheckProgress& p) {
        // The callback runs during the check, so the flag is set from inside it once the fifth
        // page is done.
        if (p.done == 5) stop = true;
    });
    EXPECT_FALSE(check.finished);
    EXPECT_EQ(check.checked(), 5);
    // The one skipped is the search page. The verdict below still gives the size of the whole plan
    // as its total.
    EXPECT_EQ(check.robots_skipped, 1);
    EXPECT_EQ(check_verdict(check),
              "检查中途停止：已检查 5 / " + std::to_string(pages.size()) + " 个页面，其中 0 个有问题。");
    // The log confirms that the skipped page was not requested, rather than just left out of the
    // report.
    for (const Logged& logged : access_log(server)) EXPECT_FALSE(logged.target.starts_with("/search/"));
}

}  // namespace
}  // namespace dede::site_migration
