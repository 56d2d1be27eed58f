// The check of a migrated sample site: the rows it reads from the migration
// map and from DedeCMS, and `dede2nuvok check` against a real nginx that
// serves the NuvokCMS rows as the pages NuvokCMS would show, with the
// redirect files of the run included.

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <map>

#include "common/execution_log.h"
#include "common/text.h"
#include "site_check/page_plan.h"
#include "site_check/page_text.h"
#include "site_check/read_site_rows.h"
#include "site_run/site_fixture.h"
#include "site_run/site_run.h"
#include "site_run/target_profile.h"
#include "site_urls/redirect_files.h"
#include "source/site_queries.h"
#include "support/web_server.h"
#include "target_rows/migration_map.h"

using namespace dede::site_check;
using namespace dede::site_profile;
using namespace dede::site_urls;

namespace dede::testing {
namespace {

namespace fs = std::filesystem;
using namespace site_migration;

// Migrates the sample site into a SQLite target, then checks the outcome twice: the rows
// read_site_rows gathers, and the check command run as a separate process against nginx. The
// helpers turn the target's rows into HTML files below the server's www folder, while old
// addresses are answered by the redirect file written from the run's plan. The order is fixed: the
// migration must complete before its rows are read, and the pages must exist before the command
// starts. At the end one item page is overwritten and the same command has to fail. This flag
// stays false, so neither the migration nor the reading of rows is told to stop.
const std::atomic<bool> kNoStop{false};

// A stored value as NuvokCMS shows it: backslashes unescaped, the five
// characters the back office escapes given back.
std::string shown(const std::string& stored) {
    std::string text = replace_all(stored, "\\\\", "\\", false);
    // The ampersand comes last on purpose: a stored &amp;lt; must end as the text &lt;, and if it
    // were unescaped first, a later round would turn it into a bare <.
    for (const auto& [entity, character] : std::initializer_list<std::pair<const char*, const char*>>{
             {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#039;", "'"}, {"&amp;", "&"}})
        text = replace_all(text, entity, character, false);
    return text;
}

void write(const fs::path& www, const std::string& address, const std::string& html) {
    std::string path = percent_decode(address.substr(0, address.find('?')));
    if (path.ends_with('/')) path += "index.html";
    const fs::path file = www / path.substr(1);
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << html;
}

// Title and body go in as raw HTML, so callers pass them already unescaped by shown().
std::string page(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
           "</title></head><body><h1>" + title + "</h1><div>" + body + "</div></body></html>";
}

// The target's rows as NuvokCMS's pages at the [urls] addresses.
void write_pages(const NuvokTarget& target, const UrlsProfile& urls, const std::string& tag,
                 const fs::path& www) {
    std::map<std::string, NuvokCategory> categories;
    // Keyed by category code, because content rows name their category that way.
    for (const auto& row : target.rows("SELECT scode, filename FROM zq_content_sort"))
        categories[row.at(0)] = {row.at(0), row.at(1)};
    std::map<std::string, std::string> lists;  // by category code
    for (const auto& row : target.rows("SELECT m.kind, t.id, t.scode, t.filename, t.title, t.content FROM " +
                                       std::string(kMapTable) +
                                       " m JOIN zq_content t ON t.id = m.nuvok_id WHERE m.kind NOT IN "
                                       "('category', 'link', 'settings')")) {
        const NuvokCategory& category = categories[row.at(2)];
        const std::string html = page(shown(row.at(4)), shown(row.at(5)));
        // The site's files, as the files step would have put them there.
        for (const std::string& picture : page_text(html).pictures)
            if (picture.starts_with("/")) write(www, picture, "picture");
        // A single page lives at its category's address, not at an item address, and adds no link
        // to a list.
        if (row.at(0) == "page") {
            write(www, new_category_address(urls, category), html);
            continue;
        }
        const std::string address =
            new_item_address(urls, category, {text_to_int(row.at(1)), row.at(2), row.at(3)});
        write(www, address, html);
        // Links are grouped under the item's own category code; a parent's list gets none from its
        // sub-categories.
        lists[row.at(2)] += "<a href=\"" + address + "\">" + shown(row.at(4)) + "</a>";
    }
    // The second page repeats the links of the first and is written however few items the category
    // has.
    for (const auto& [code, links] : lists) {
        write(www, new_category_address(urls, categories[code]), page("列表", links));
        write(www, new_list_page_address(urls, categories[code], "2"), page("列表", links));
    }
    // Categories without items still need a page. The test for an existing index.html keeps this
    // empty list from overwriting a single page written above.
    for (const auto& [code, category] : categories)
        if (!lists.contains(code) &&
            !fs::exists(www / (new_category_address(urls, category).substr(1) + "index.html")))
            write(www, new_category_address(urls, category), page("列表", ""));
    write(www, "/", page("首页", ""));
    // One file serves any keyword, since the query plays no part in finding it.
    write(www, "/search/", page("搜索", ""));
    write(www, replace_all(default_tag_page(urls), "{tag}", tag, false), page("标签", ""));
}

TEST(SiteCheckRun, TheMigratedSampleSitePassesAndAPlantedFaultFails) {
    DedeSite site;
    RunFolder folder;
    const auto target = make_target(TargetKind::sqlite, folder, "nuvokcms.db");
    SiteProfile profile = sample_profile(site, *target);
    // Fills the optional address section with its defaults; later lines dereference it.
    profile.urls.emplace();
    ExecutionLog log;
    const RunResult run = run_site_migration({profile}, kNoStop, {}, log);
    ASSERT_EQ(run.outcome, RunOutcome::completed) << run.message;

    // What the check reads: every item the map names, as DedeCMS had it.
    OpenedTarget opened = open_profile_target(profile, log, false);
    ASSERT_EQ(opened.refusal, "");
    SourceReader source(source_settings(profile.source));
    std::string error;
    const auto rows = read_site_rows(profile, source, *opened.writer, true, kNoStop, error);
    // The close comes before the assertion, which leaves the test when it fails, so it happens
    // after a failed read too.
    opened.writer->close();
    ASSERT_TRUE(rows) << error;
    // The join matches on the id alone, so the kinds have to be filtered: a link with nuvok_id 7
    // would otherwise be counted as content row 7.
    EXPECT_EQ(static_cast<std::int64_t>(rows->items.size()),
              text_to_int(target->value(
                  "SELECT count(*) FROM " + std::string(kMapTable) +
                  " m JOIN zq_content t ON t.id = m.nuvok_id WHERE m.kind NOT IN ('category', 'link', "
                  "'settings', 'extfield', 'field-values', 'mytag', 'myad')")));
    // The pointers refer into rows->items, which must not change while they are in use.
    std::map<std::int64_t, const CheckedItem*> articles;
    for (const CheckedItem& item : rows->items)
        if (item.kind == "articles") articles[item.dede_id] = &item;
    // Asserted first because operator[] on a missing key would insert a null pointer, and the
    // titles below are read through it.
    ASSERT_TRUE(articles.contains(2) && articles.contains(3));
    // Titles are expected in plain form, with a real apostrophe and single backslashes, not in the
    // escaped form the target stores.
    EXPECT_EQ(articles[2]->title, "It's our 10th birthday 🎂");
    EXPECT_EQ(articles[3]->title, "行业报告：路径 C:\\data\\2024");
    EXPECT_FALSE(articles[1]->body_start.empty());
    // A list rule stands for several old pages, and the rows hold one redirect for each of them:
    // 10 plain redirects and two rules of 3 and 2 pages would make 15.
    EXPECT_EQ(
        rows->redirects.size(), static_cast<std::size_t>(run.urls->plan.redirect_count) + [&] {
            std::size_t pages = 0;
            for (const ListRule& rule : run.urls->plan.list_rules)
                pages += static_cast<std::size_t>(rule.pages);
            return pages;
        }());

    // The command against the site as NuvokCMS would serve it.
    std::string written;
    // The file must exist before nginx is started with it on the next line.
    ASSERT_TRUE(write_redirect_files(run.urls->plan, "", folder.path(), written)) << written;
    WebServer server(WebServerKind::nginx, folder.path() / kNginxRedirectsFile);
    write_pages(*target, *profile.urls, rows->tag, server.www());
    // The command is a process of its own, so the profile reaches it through a file.
    const fs::path profile_file = folder.path() / "site.toml";
    std::ofstream(profile_file, std::ios::binary) << render_site_profile(profile, true);
    const std::string command = std::string(DEDE2NUVOK) + " check " + profile_file.string() + " --site " +
                                server.base() + " --redirects --report " +
                                (folder.path() / "report").string() + " >" +
                                (folder.path() / "out.txt").string() + " 2>&1";
    // Reads the file when called, so it shows the output of the latest run; the command's
    // redirection empties the file each time.
    const auto output = [&] {
        std::ifstream in(folder.path() / "out.txt");
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(std::system(command.c_str()), 0) << output();
    EXPECT_NE(output().find("个页面都正常。"), std::string::npos) << output();
    EXPECT_TRUE(fs::exists(folder.path() / "report" / "dede2nuvok-check.html"));

    // One item page with template code left in it.
    const std::string address = new_item_address(
        *profile.urls, {"2", target->value("SELECT filename FROM zq_content_sort WHERE scode = '2'")},
        {1, "2", target->value("SELECT filename FROM zq_content WHERE id = 1")});
    // The address is built from the target's rows just as write_pages builds it, so this replaces
    // the good page. The title stays right and the body becomes a leftover template tag.
    write(server.www(), address, page("示例公司乔迁新址", "{dede:field.body/}"));
    EXPECT_NE(std::system(command.c_str()), 0);
    // Opened after the second run, which reports into the same folder as the first. The row sought
    // holds address, page kind, item label, problem and detail, so a failure for another reason
    // would not pass.
    std::ifstream csv(folder.path() / "report" / "dede2nuvok-check.csv");
    const std::string report(std::istreambuf_iterator<char>(csv), {});
    EXPECT_NE(report.find(server.base() + address +
                          ",item,文章 1《示例公司乔迁新址》,template_code,{dede:field.body/}"),
              std::string::npos)
        << report;
}

}  // namespace
}  // namespace dede::testing
