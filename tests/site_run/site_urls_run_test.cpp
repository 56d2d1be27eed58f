// The old addresses through the whole-site run: the sample site migrated
// with [urls], its redirect files served by a real nginx and a real Apache
// httpd, the links inside its bodies rewritten, and the step alone
// (`dede2nuvok urls`) on the migrated target.

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>

#include "common/execution_log.h"
#include "site_run/rollback.h"
#include "site_run/site_fixture.h"
#include "site_run/site_run.h"
#include "site_run/urls_command.h"
#include "site_urls/redirect_files.h"
#include "site_verify/verification.h"
#include "support/nuvok_shows.h"
#include "support/web_server.h"

namespace dede::testing {
namespace {

namespace fs = std::filesystem;
using site_migration::RunOutcome;
using site_migration::RunResult;
using site_profile::SiteProfile;
using site_profile::TargetKind;
using site_urls::UrlKind;

// Nothing sets this flag, so each run and check that gets it goes on to its own end.
const std::atomic<bool> kNoStop{false};
constexpr std::string_view kNewSite = "https://www.example.com";

// The sample site on its old host, and a body that links in each form: on
// the old host, root-relative with a fragment, relative to its page, and to
// an item that is not migrated (5 is not published).
void plant_links(const DedeSite& site) {
    site.run(
        "INSERT INTO dede_sysconfig (varname, value) VALUES ('cfg_basehost', 'http://www.old-site.test'), "
        "('cfg_cmspath', '');"
        "UPDATE dede_addonarticle SET body = '<p><a "
        "href=\"http://www.old-site.test/plus/view.php?aid=2\">a</a>"
        "<a href=\"/plus/list.php?tid=3#top\">b</a><a href=../../../industry/2024/0107/3.html>c</a>"
        "<a href=\"/plus/view.php?aid=5\">d</a></p>' WHERE aid = 1;");
}

struct Pair {
    std::string old_address, new_address;
    bool operator==(const Pair&) const = default;
};

std::vector<Pair> redirect_pairs(const fs::path& folder) {
    std::vector<Pair> pairs;
    std::ifstream list(folder / site_urls::kRedirectListFile);
    for (std::string line; std::getline(list, line);) {
        const std::size_t blank = line.find(' ');
        pairs.push_back({line.substr(0, blank), line.substr(blank + 1)});
    }
    return pairs;
}

fs::path write_report(const SiteProfile& profile, const RunResult& result, const fs::path& folder) {
    std::string error;
    const fs::path page = site_verify::write_verification_report(
        profile, site_verify::verify_site(profile, &result), folder, error);
    EXPECT_FALSE(page.empty()) << error;
    return page;
}

TEST(SiteUrlsRun, TheSampleSiteMovesWithItsAddressesAndLinks) {
    DedeSite site;
    plant_links(site);
    RunFolder folder;
    const auto target = make_target(TargetKind::sqlite, folder, "nuvokcms.db");
    SiteProfile profile = sample_profile(site, *target);
    profile.urls.emplace().new_site = kNewSite;
    ExecutionLog log;
    const RunResult result = site_migration::run_site_migration({profile}, kNoStop, {}, log);
    ASSERT_EQ(result.outcome, RunOutcome::completed) << result.message;
    ASSERT_TRUE(result.urls);
    const auto& urls = *result.urls;
    EXPECT_TRUE(urls.finished);
    EXPECT_EQ(urls.error, "");
    EXPECT_GT(urls.plan.unchanged, 0);
    EXPECT_EQ(urls.links_rewritten, 3);
    ASSERT_EQ(urls.links_left.size(), 1u);
    EXPECT_EQ(urls.links_left[0].body, 1);
    EXPECT_EQ(urls.links_left[0].address, "/plus/view.php?aid=5");
    EXPECT_EQ(urls.links_left[0].kind, UrlKind::content);
    EXPECT_EQ(urls.links_left[0].id, 5);
    EXPECT_EQ(testing::nuvok_shows(target->value("SELECT content FROM zq_content WHERE id = 1")),
              "<p><a href=\"/a/news/company/2024/0106/birthday.html\">a</a>"
              "<a href=\"/a/news/industry/#top\">b</a><a href=\"/a/news/industry/2024/0107/3.html\">c</a>"
              "<a href=\"/plus/view.php?aid=5\">d</a></p>");

    const fs::path report = write_report(profile, result, folder.path() / "report");
    std::ifstream page(report);
    const std::string html((std::istreambuf_iterator<char>(page)), {});
    EXPECT_NE(html.find("站内链接已改写"), std::string::npos);
    EXPECT_NE(html.find("/plus/view.php?aid=5"), std::string::npos);

    // Every old address answers 301 with its new one; an unchanged address is served.
    const std::vector<Pair> pairs = redirect_pairs(folder.path() / "report");
    EXPECT_GE(pairs.size(), 10u);
    // DedeCMS's list pages lead to the address NuvokCMS serves page N at.
    EXPECT_NE(std::find(pairs.begin(), pairs.end(),
                        Pair{"/a/news/company/list_2_1.html", std::string(kNewSite) + "/a/news/company_1/"}),
              pairs.end());
    for (const auto kind : {WebServerKind::nginx, WebServerKind::apache}) {
        const fs::path file =
            folder.path() / "report" /
            (kind == WebServerKind::nginx ? site_urls::kNginxRedirectsFile : site_urls::kApacheRedirectsFile);
        std::string check;
        EXPECT_EQ(WebServer::check(kind, file, check), 0) << check;
        WebServer server(kind, file);
        for (const Pair& pair : pairs) {
            SCOPED_TRACE(pair.old_address);
            const HttpAnswer answer = server.get(pair.old_address);
            EXPECT_EQ(answer.status, 301) << answer.error << server.log();
            EXPECT_EQ(answer.location, pair.new_address);
            EXPECT_TRUE(answer.location.starts_with(kNewSite));
        }
        EXPECT_EQ(server.get("/a/news/company/2024/0105/1.html").status, 404);
        EXPECT_EQ(server.get("/index.html").status, 200);
    }

    // The step alone on the migrated target: the same redirects, and the
    // links, rewritten already, stay.
    const std::string body = target->value("SELECT content FROM zq_content WHERE id = 1");
    const RunResult again = site_migration::run_urls_only(profile, kNoStop, {}, log);
    ASSERT_EQ(again.outcome, RunOutcome::completed) << again.message;
    ASSERT_TRUE(again.urls);
    EXPECT_EQ(again.urls->links_rewritten, 0);
    EXPECT_EQ(again.urls->links_left.size(), 1u);
    EXPECT_EQ(again.urls->plan.redirect_count, urls.plan.redirect_count);
    EXPECT_EQ(target->value("SELECT content FROM zq_content WHERE id = 1"), body);
    write_report(profile, again, folder.path() / "again");
    EXPECT_EQ(redirect_pairs(folder.path() / "again").size(), pairs.size());
}

TEST(SiteUrlsRun, TheCheckListsTheNewAddressesThatDoNotAnswer) {
    DedeSite site;
    RunFolder folder;
    const auto target = make_target(TargetKind::sqlite, folder, "nuvokcms.db");
    SiteProfile profile = sample_profile(site, *target);
    profile.urls.emplace();
    ExecutionLog log;
    ASSERT_EQ(site_migration::run_site_migration({profile}, kNoStop, {}, log).outcome, RunOutcome::completed);
    // A server with one of the new pages.
    const fs::path empty = folder.path() / "none.conf";
    std::ofstream(empty) << "map $request_uri $dede2nuvok_new { default \"\"; }\n";
    WebServer server(WebServerKind::nginx, empty);
    fs::create_directories(server.www() / "a/news/company/2024/0105");
    std::ofstream(server.www() / "a/news/company/2024/0105/1.html") << "1\n";
    const auto result = site_migration::check_site_urls(profile, server.base(), kNoStop, log);
    ASSERT_EQ(result.error, "");
    EXPECT_TRUE(result.check.finished);
    EXPECT_GT(result.check.checked, 5);
    EXPECT_EQ(result.check.failed.size(), static_cast<std::size_t>(result.check.checked - 1));
    for (const auto& failed : result.check.failed) {
        EXPECT_NE(failed.address, "/a/news/company/2024/0105/1.html");
        // Not there (404), or a folder without its index page (403).
        EXPECT_TRUE(failed.status == 404 || failed.status == 403) << failed.address << " " << failed.status;
        // Each names what leads there: the item or category and its old address.
        EXPECT_TRUE(failed.origin.starts_with("内容 ID ") || failed.origin.starts_with("分类 ID "))
            << failed.origin;
        EXPECT_NE(failed.origin.find("，旧网址 /"), std::string::npos) << failed.origin;
    }
    // No server at all: every address fails, with the transfer's words.
    const auto refused = site_migration::check_site_urls(profile, "http://127.0.0.1:1", kNoStop, log);
    EXPECT_EQ(refused.check.failed.size(), static_cast<std::size_t>(refused.check.checked));
    EXPECT_EQ(refused.check.failed.front().status, 0);
    EXPECT_NE(refused.check.failed.front().error, "");
}

// The links rewrite is the run's own: it takes the rows' fingerprints again,
// so no body reads as edited in NuvokCMS and the rollback removes them all;
// the site's own rows keep their links.
class SiteLinksOwnRows : public ::testing::TestWithParam<TargetKind> {};

TEST_P(SiteLinksOwnRows, TheRewrittenBodiesStayTheRunsAndTheSitesOwnAreLeft) {
    DedeSite site;
    plant_links(site);
    RunFolder folder;
    const auto target = make_target(GetParam(), folder, "nuvokcms");
    SiteProfile profile = sample_profile(site, *target);
    profile.urls.emplace().new_site = kNewSite;
    ExecutionLog log;
    const RunResult first = site_migration::run_site_migration({profile, true}, kNoStop, {}, log);
    ASSERT_EQ(first.outcome, RunOutcome::completed) << first.message;
    ASSERT_EQ(first.urls->links_rewritten, 3);
    const site_verify::Verification verification = site_verify::verify_site(profile, &first);
    EXPECT_EQ(verification.count(site_verify::MissingReason::changed_in_nuvok), 0)
        << site_verify::verification_summary(verification);
    const site_migration::RollbackResult undone = site_migration::rollback_migration({profile}, log);
    EXPECT_TRUE(undone.emptied()) << site_migration::rollback_summary(undone, false);
    EXPECT_EQ(target->value("SELECT count(*) FROM zq_content"), "0");

    // Migrated again, beside a row of the site's own that links to an old address.
    ASSERT_EQ(site_migration::run_site_migration({profile}, kNoStop, {}, log).outcome, RunOutcome::completed);
    const std::string columns =
        "acode, scode, subscode, titlecolor, subtitle, author, source, outlink, date, ico, pics, picstitle, "
        "enclosure, keywords, description, sorting, status, istop, isrecommend, isheadline, visits, likes, "
        "oppose, create_user, update_user, create_time, update_time";
    target->run("INSERT INTO zq_content (id, title, filename, tags, content, " + columns +
                ") SELECT 900, '本站自己的文章', '', '', "
                "'<p><a href=\"http://www.old-site.test/plus/view.php?aid=2\">a</a></p>', " +
                columns + " FROM zq_content WHERE id = 2");
    const std::string own = target->value("SELECT content FROM zq_content WHERE id = 900");
    ASSERT_NE(own, "");
    const RunResult urls = site_migration::run_urls_only(profile, kNoStop, {}, log);
    ASSERT_EQ(urls.outcome, RunOutcome::completed) << urls.message;
    EXPECT_EQ(target->value("SELECT content FROM zq_content WHERE id = 900"), own);
}

INSTANTIATE_TEST_SUITE_P(Targets, SiteLinksOwnRows, ::testing::Values(TargetKind::sqlite, TargetKind::mysql),
                         [](const auto& info) {
                             return info.param == TargetKind::sqlite ? "sqlite" : "mysql";
                         });

}  // namespace
}  // namespace dede::testing
