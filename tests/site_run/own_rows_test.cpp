// A NuvokCMS site with rows of its own that collide with what the run writes:
// a category with a DedeCMS category's code, a page with a single page's
// category and title, a link with a DedeCMS link's name and address. They are
// never taken into the map, written over or removed; the DedeCMS rows go in
// beside them and are named. On both targets. Then, on MySQL, rows that lost
// their entries (an entry INSERT lost, a run gone between its rows and their
// entries) are the run's own for the run itself, a resume and the rollback.

#include <gtest/gtest.h>

#include <atomic>
#include <set>

#include "common/execution_log.h"
#include "site_run/rollback.h"
#include "site_run/site_fixture.h"
#include "site_run/site_run.h"
#include "site_verify/verification.h"
#include "support/dropping_proxy.h"

namespace dede::testing {
namespace {

using site_migration::RunOutcome;
using site_migration::RunResult;
using site_profile::SiteProfile;
using site_profile::TargetKind;
using site_verify::MissingReason;
using step_kinds::Part;

RunResult run(const SiteProfile& profile, bool fresh = false) {
    static const std::atomic<bool> kNoStop{false};
    ExecutionLog log;
    return site_migration::run_site_migration({profile, fresh, false}, kNoStop, {}, log);
}

site_migration::RollbackResult rollback(const SiteProfile& profile) {
    ExecutionLog log;
    return site_migration::rollback_migration({profile, false, false}, log);
}

constexpr const char* kOwnCategory =
    "INSERT INTO zq_content_sort (acode, mcode, pcode, scode, name, listtpl, contenttpl, status, outlink, "
    "subname, def1, def2, def3, ico, pic, title, keywords, description, filename, sorting, create_user, "
    "update_user, create_time, update_time) VALUES ('cn', '2', '0', '2', '本站栏目', 'list.html', "
    "'content.html', '1', '', '', '', '', '', '', '', '', '', '', 'own', 255, 'admin', 'admin', '2023-06-01 "
    "08:00:00', '2023-06-01 08:00:00')";
// In the run's category 7 (a single page of the DedeCMS site), at an id above the site's archives.
constexpr const char* kOwnPage =
    "INSERT INTO zq_content (id, acode, scode, subscode, title, titlecolor, subtitle, filename, author, "
    "source, outlink, date, ico, pics, picstitle, content, tags, enclosure, keywords, description, sorting, "
    "status, istop, isrecommend, isheadline, visits, likes, oppose, create_user, update_user, create_time, "
    "update_time) VALUES (900, 'cn', '7', '', '关于我们', '#333333', '', '', 'admin', '', '', "
    "'2023-06-01 08:00:00', '', '', '', '<p>本站自己写的介绍</p>', '', '', '', '', 255, '1', '0', '0', '0', "
    "0, "
    "0, 0, 'admin', 'admin', '2023-06-01 08:00:00', '2023-06-01 08:00:00')";
constexpr const char* kOwnLink =
    "INSERT INTO zq_link (acode, gid, name, link, logo, sorting, create_user, update_user, create_time, "
    "update_time) VALUES ('cn', 1, '示例网站', 'http://www.example.com/', '', 1, 'admin', 'admin', "
    "'2023-06-01 08:00:00', '2023-06-01 08:00:00')";

class OwnRowsTest : public ::testing::TestWithParam<TargetKind> {
protected:
    RunFolder folder;
    DedeSite site;
};

TEST_P(OwnRowsTest, TheSitesOwnRowsStayOutsideTheMapAndTheDedeRowsGoInBesideThem) {
    const auto target = make_target(GetParam(), folder, "own_rows");
    SiteProfile profile = sample_profile(site, *target);
    profile.urls.emplace().new_site = "https://new.example.com";
    for (const char* own : {kOwnCategory, kOwnPage, kOwnLink}) target->run(own);
    const auto own_rows = [&] {
        return Rows{target->rows("SELECT * FROM zq_content_sort WHERE name = '本站栏目'").at(0),
                    target->rows("SELECT * FROM zq_content WHERE id = 900").at(0),
                    target->rows("SELECT * FROM zq_link WHERE id = (SELECT min(id) FROM zq_link)").at(0)};
    };
    const Rows before = own_rows();
    const std::string own_category = before[0].at(0), own_link = before[2].at(0);

    const RunResult first = run(profile);
    ASSERT_EQ(first.outcome, RunOutcome::completed) << first.message;
    EXPECT_EQ(own_rows(), before);
    // No entry names a row of the site's own.
    EXPECT_EQ(target->value("SELECT count(*) FROM dede2nuvok_map WHERE (kind = 'category' AND nuvok_id = " +
                            own_category + ") OR (kind = 'link' AND nuvok_id = " + own_link +
                            ") OR (kind NOT IN ('category', 'link') AND nuvok_id = 900)"),
              "0");
    // DedeCMS's category 2 under a code above every other, its items there, nothing in the site's own.
    const std::string moved = target->value(
        "SELECT s.scode FROM zq_content_sort s JOIN dede2nuvok_map m ON m.nuvok_id = s.id "
        "WHERE m.kind = 'category' AND m.dede_id = 2");
    EXPECT_EQ(target->value("SELECT name FROM zq_content_sort WHERE scode = '" + moved + "'"), "公司新闻");
    EXPECT_EQ(moved, target->value("SELECT max(scode + 0) FROM zq_content_sort"));
    EXPECT_EQ(target->value("SELECT count(*) FROM zq_content WHERE scode = '2' OR subscode = '2'"), "0");
    // Articles 1 and 2, and article 3's second category.
    EXPECT_EQ(target->rows("SELECT id FROM zq_content WHERE scode = '" + moved + "' OR subscode = '" + moved +
                           "' ORDER BY id"),
              (Rows{{"1"}, {"2"}, {"3"}}));
    // The page and the link are rows of their own; the page above the site's, so that its category shows it.
    EXPECT_GT(std::stol(target->value(
                  "SELECT m.nuvok_id FROM dede2nuvok_map m WHERE m.kind = 'page' AND m.dede_id = 7")),
              900);
    EXPECT_EQ(target->value("SELECT count(*) FROM zq_link WHERE name = '示例网站'"), "2");
    EXPECT_NE(target->value("SELECT nuvok_id FROM dede2nuvok_map WHERE kind = 'link' AND dede_id = 1"),
              own_link);
    std::set<std::pair<std::string, std::int64_t>> beside;
    for (const auto& problem : first.problems)
        if (problem.beside_own) beside.insert({problem.kind, problem.id});
    EXPECT_EQ(beside, (std::set<std::pair<std::string, std::int64_t>>{
                          {"categories", 2}, {"pages", 7}, {"links", 1}}));
    // Its old address leads to it, not to the site's own category (whose file name is "own").
    ASSERT_TRUE(first.urls);
    const auto page = first.urls->plan.category_page(2);
    ASSERT_TRUE(page);
    const auto now = first.urls->plan.new_of(*page);
    ASSERT_TRUE(now) << *page;
    EXPECT_EQ(now->find("own"), std::string::npos) << *now;
    const site_verify::Verification verification = site_verify::verify_site(profile, &first);
    EXPECT_TRUE(verification.complete());
    EXPECT_EQ(verification.count(MissingReason::beside_nuvok_own), 3);
    const std::string summary = site_verify::verification_summary(verification);
    EXPECT_NE(summary.find("NUVOKCMS中已有同名分类：编码2「本站栏目」"), std::string::npos) << summary;
    EXPECT_NE(summary.find("改用编码" + moved + "写入"), std::string::npos) << summary;

    // Again: everything is already there, where the first run put it.
    const RunResult again = run(profile);
    ASSERT_EQ(again.outcome, RunOutcome::completed) << again.message;
    for (const auto& step : again.steps) {
        const std::set<std::string> rows_steps{"categories", "pages", "links", "articles"};
        if (rows_steps.contains(step.name)) {
            EXPECT_EQ(step.written + step.failed, 0) << step.name;
        }
    }
    EXPECT_EQ(target->value("SELECT count(*) FROM zq_content WHERE scode = '2'"), "0");

    // The rollback removes what the run wrote, but the category the site's own page stands in.
    const auto undone = rollback(profile);
    EXPECT_EQ(own_rows(), before);
    EXPECT_EQ(target->value("SELECT count(*) FROM zq_content"), "1");
    EXPECT_EQ(target->value("SELECT count(*) FROM zq_link"), "1");
    EXPECT_EQ(target->rows("SELECT scode FROM zq_content_sort ORDER BY scode"), (Rows{{"2"}, {"7"}}));
    ASSERT_EQ(undone.kept.size(), 1u);
    EXPECT_TRUE(undone.kept.front().in_use);
    EXPECT_EQ(undone.kept.front().dede_id, 7);
    EXPECT_EQ(undone.left, 1);
    EXPECT_EQ(site_migration::rollback_summary(undone, false).find("迁移记录已清空"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Targets, OwnRowsTest, ::testing::Values(TargetKind::sqlite, TargetKind::mysql),
                         [](const auto& info) {
                             return info.param == TargetKind::sqlite ? "sqlite" : "mysql";
                         });

// The categories, pages and links first, so that the first entries the full
// run writes are those of an INSERT of a thousand articles.
SiteProfile written_but_articles(const SiteProfile& profile) {
    SiteProfile first = profile;
    first.options.parts = {Part::categories, Part::pages, Part::links};
    return first;
}

class LostEntriesTest : public ::testing::Test {
protected:
    void SetUp() override {
        add_articles(site, 2500);
        whole = make_target(TargetKind::mysql, folder, "whole");
        ASSERT_EQ(run(sample_profile(site, *whole)).outcome, RunOutcome::completed);
        target = make_target(TargetKind::mysql, folder, "lost_entries");
        profile = sample_profile(site, *target);
        ASSERT_EQ(run(written_but_articles(profile)).outcome, RunOutcome::completed);
    }
    std::string count(const NuvokTarget& of, const std::string& select) const { return of.value(select); }

    RunFolder folder;
    DedeSite site;
    std::unique_ptr<NuvokTarget> whole, target;
    SiteProfile profile;
};

// The entries of an INSERT of many rows are lost twice (the statement and its
// second try): the run takes them in before the next step, not as conflicts.
TEST_F(LostEntriesTest, EntriesLostInTheRunAreTakenInBeforeTheNextStep) {
    SiteProfile proxied = profile;
    const DroppingProxy proxy(profile.target.login.port, {"dede2nuvok_map", "dede2nuvok_map"},
                              DroppingProxy::Lose::statement);
    proxied.target.login.port = proxy.port();
    const RunResult result = run(proxied);
    ASSERT_EQ(result.outcome, RunOutcome::completed) << result.message;
    EXPECT_EQ(proxy.drops(), 2);
    EXPECT_TRUE(result.problems.empty())
        << result.problems.front().kind << " " << result.problems.front().error;
    for (const auto& step : result.steps) EXPECT_EQ(step.failed, 0) << step.name;
    for (const char* select : {"SELECT count(*) FROM dede2nuvok_map", "SELECT count(*) FROM zq_content",
                               "SELECT count(*) FROM dede2nuvok_map WHERE nuvok_fingerprint = ''",
                               "SELECT count(*) FROM zq_content WHERE tags <> ''"})
        EXPECT_EQ(count(*target, select), count(*whole, select)) << select;
    EXPECT_EQ(count(*target, "SELECT count(*) FROM dede2nuvok_sent"), "0");
    EXPECT_TRUE(site_verify::verify_site(profile, &result).complete());
}

// The run goes between a thousand articles and their entries (the server
// out of reach from then on, as for a run killed there): the rollback removes
// them too, and so does a resume take them in.
TEST_F(LostEntriesTest, RowsARunLeftWithoutEntriesAreRemovedByTheRollbackAndTakenInByAResume) {
    for (const bool resume_first : {true, false}) {
        SCOPED_TRACE(resume_first ? "resumed, then rolled back" : "rolled back");
        if (!resume_first) {
            ASSERT_EQ(run(written_but_articles(profile)).outcome, RunOutcome::completed);
        }
        {
            SiteProfile proxied = profile;
            const DroppingProxy proxy(profile.target.login.port, {"dede2nuvok_map"},
                                      DroppingProxy::Lose::statement, true);
            proxied.target.login.port = proxy.port();
            EXPECT_EQ(run(proxied).outcome, RunOutcome::stopped);
            EXPECT_EQ(proxy.drops(), 1);
        }
        // A thousand articles without their entries.
        EXPECT_EQ(count(*target,
                        "SELECT count(*) FROM zq_content c WHERE c.id NOT IN "
                        "(SELECT nuvok_id FROM dede2nuvok_map WHERE kind NOT IN ('category', 'link'))"),
                  "1000");
        if (resume_first) {
            const RunResult resumed = run(profile);
            ASSERT_EQ(resumed.outcome, RunOutcome::completed) << resumed.message;
            EXPECT_TRUE(resumed.problems.empty());
            for (const char* select :
                 {"SELECT count(*) FROM dede2nuvok_map", "SELECT count(*) FROM zq_content"})
                EXPECT_EQ(count(*target, select), count(*whole, select)) << select;
        }
        const auto undone = rollback(profile);
        EXPECT_TRUE(undone.message.empty()) << undone.message;
        EXPECT_TRUE(undone.kept.empty());
        EXPECT_EQ(undone.left, 0);
        for (const char* table :
             {"zq_content", "zq_content_sort", "zq_link", "dede2nuvok_map", "dede2nuvok_sent"})
            EXPECT_EQ(count(*target, std::string("SELECT count(*) FROM ") + table), "0") << table;
        EXPECT_NE(site_migration::rollback_summary(undone, false).find("迁移记录已清空"), std::string::npos);
    }
}

}  // namespace
}  // namespace dede::testing
