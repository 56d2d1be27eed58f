// The migration map: what each run wrote, and how resume and verification
// read it. Pages written before the articles, NuvokCMS rows of the site's
// own at articles' ids, and --fresh.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <set>

#include "common/execution_log.h"
#include "site_run/site_fixture.h"
#include "site_run/site_run.h"
#include "site_verify/verification.h"
#include "support/dropping_proxy.h"
#include "support/nuvok_shows.h"

using namespace dede::step_kinds;

namespace dede::testing {
namespace {

using site_migration::RunOutcome;
using site_migration::RunResult;
using site_profile::SiteProfile;
using site_profile::TargetKind;
using site_verify::MissingReason;
using step_kinds::Part;

RunResult run(const SiteProfile& profile, bool fresh = false, bool update = false) {
    static const std::atomic<bool> kNoStop{false};
    ExecutionLog log;
    site_migration::RunSettings settings{profile, fresh, false};
    settings.update = update;
    return site_migration::run_site_migration(settings, kNoStop, {}, log);
}

// The articles of the sample site that the queries list (published, with their addon row).
const std::set<std::int64_t> kListedArticles{1, 2, 3};

class MigrationMapTest : public ::testing::TestWithParam<TargetKind> {
protected:
    RunFolder folder;
    DedeSite site;
};

TEST_P(MigrationMapTest, EveryRowWrittenHasItsEntryAndFreshForgetsThoseOfTheTablesItEmpties) {
    const auto target = make_target(GetParam(), folder, "map");
    const SiteProfile profile = sample_profile(site, *target);
    ASSERT_EQ(run(profile, true).outcome, RunOutcome::completed);
    const auto entries = [&](const std::string& kind) {
        return target->value("SELECT count(*) FROM dede2nuvok_map WHERE kind = '" + kind + "'");
    };
    EXPECT_EQ(entries("category"), target->value("SELECT count(*) FROM zq_content_sort"));
    EXPECT_EQ(entries("page"), "3");
    EXPECT_EQ(entries("link"), target->value("SELECT count(*) FROM zq_link"));
    EXPECT_EQ(entries("link"), "3");
    EXPECT_EQ(entries("articles"), "3");
    // Every entry names a row of its table; items keep their ids.
    EXPECT_EQ(
        target->value("SELECT count(*) FROM dede2nuvok_map m JOIN zq_content c ON c.id = m.nuvok_id "
                      "WHERE m.kind NOT IN ('category', 'link', 'settings', 'extfield', 'field-values', "
                      "'mytag', 'myad')"),
        target->value("SELECT count(*) FROM zq_content"));
    EXPECT_EQ(
        target->value("SELECT count(*) FROM dede2nuvok_map WHERE kind = 'articles' AND nuvok_id <> dede_id"),
        "0");
    EXPECT_EQ(
        target->value("SELECT count(*) FROM dede2nuvok_map m JOIN zq_content_sort s ON s.id = m.nuvok_id "
                      "WHERE m.kind = 'category' AND s.scode = m.dede_id"),
        entries("category"));
    EXPECT_EQ(target->value("SELECT count(DISTINCT run_number) FROM dede2nuvok_map"), "1");
    EXPECT_EQ(target->value("SELECT min(length(fingerprint)) FROM dede2nuvok_map"), "16");
    // Each entry holds its row's NuvokCMS fingerprint as written: the one the
    // verification takes of the row now.
    EXPECT_EQ(target->value("SELECT count(*) FROM dede2nuvok_map WHERE nuvok_fingerprint = ''"), "0");
    for (const auto& item : site_verify::verify_site(profile).missing)
        EXPECT_NE(item.reason, MissingReason::changed_in_nuvok) << item.id;

    // --fresh empties the category and content tables: their entries go, and
    // the items' extended values with them; the links', labels', fields' and
    // the site settings' stay.
    ASSERT_EQ(run(profile, true).outcome, RunOutcome::completed);
    EXPECT_EQ(target->value("SELECT count(*) FROM dede2nuvok_map WHERE kind = 'link' AND run_number = 1"),
              "3");
    EXPECT_EQ(target->value("SELECT count(*) FROM dede2nuvok_map WHERE kind = 'settings' AND run_number = 1"),
              "1");
    EXPECT_EQ(target->value("SELECT count(*) FROM dede2nuvok_map WHERE kind IN ('mytag', 'myad') AND "
                            "run_number = 1"),
              "2");
    EXPECT_EQ(target->value("SELECT count(*) FROM dede2nuvok_map WHERE kind NOT IN ('link', 'settings', "
                            "'mytag', 'myad', 'extfield') AND run_number = 1"),
              "0");
    EXPECT_EQ(target->value("SELECT count(*) FROM zq_content_ext"), entries("field-values"));
    EXPECT_EQ(entries("articles"), "3");
    EXPECT_EQ(target->value("SELECT count(*) FROM zq_link"), "3");
}

TEST_P(MigrationMapTest, WithoutLinksFreshForgetsEveryEntryAndEachEntryHasItsRowsFingerprint) {
    const auto target = make_target(GetParam(), folder, "no_links");
    SiteProfile profile = sample_profile(site, *target);
    profile.options.parts = {Part::categories, Part::articles, Part::pages};
    // A target without the friend links' table, which the run does not need.
    target->run("DROP TABLE IF EXISTS zq_link");
    ASSERT_EQ(run(profile, true).outcome, RunOutcome::completed);
    ASSERT_EQ(run(profile, true).outcome, RunOutcome::completed);
    EXPECT_EQ(target->value("SELECT count(*) FROM dede2nuvok_map WHERE run_number = 1"), "0");
    EXPECT_EQ(
        target->value("SELECT count(*) FROM dede2nuvok_map"),
        target->value("SELECT (SELECT count(*) FROM zq_content) + (SELECT count(*) FROM zq_content_sort)"));
    // Whether taken with the entry or at the end of the step, and without the links' table.
    EXPECT_EQ(target->value("SELECT count(*) FROM dede2nuvok_map WHERE nuvok_fingerprint = ''"), "0");
}

TEST_P(MigrationMapTest, PagesWrittenFirstAreNeverTakenForArticles) {
    const auto target = make_target(GetParam(), folder, "pages_first");
    SiteProfile profile = sample_profile(site, *target);
    profile.options.parts = {Part::categories, Part::pages};
    ASSERT_EQ(run(profile, true).outcome, RunOutcome::completed);
    // (Their file names follow the URL pattern, as any page the run wrote.)
    const char* const kPageColumns = "SELECT id, scode, title, tags, content FROM zq_content";
    const Rows pages_before = target->rows(std::string(kPageColumns) + " ORDER BY id");
    // From 2^24 on, where no DedeCMS archive id can be.
    EXPECT_EQ(target->value("SELECT min(id) FROM zq_content"), "16777216");

    const SiteProfile full = sample_profile(site, *target);
    const RunResult second = run(full);
    ASSERT_EQ(second.outcome, RunOutcome::completed) << second.message;
    // The pages keep their values and their tags.
    std::set<std::string> page_ids;
    for (const auto& row : pages_before) page_ids.insert(row.at(0));
    Rows pages_after;
    for (const auto& row : target->rows(std::string(kPageColumns) + " ORDER BY id"))
        if (page_ids.contains(row.at(0))) pages_after.push_back(row);
    EXPECT_EQ(pages_after, pages_before);

    // Each article arrived, or is named as a conflict by the run and the verification.
    const site_verify::Verification verification = site_verify::verify_site(full, &second);
    std::set<std::int64_t> conflicts;
    for (const auto& problem : second.problems)
        if (problem.kind == "articles" && problem.error == "ID冲突") conflicts.insert(problem.id);
    std::set<std::int64_t> reported;
    for (const auto& item : verification.missing)
        if (item.kind == "articles" && item.reason == MissingReason::id_conflict) reported.insert(item.id);
    EXPECT_EQ(reported, conflicts);
    for (std::int64_t id : kListedArticles) {
        SCOPED_TRACE(id);
        const bool arrived =
            target->value("SELECT count(*) FROM dede2nuvok_map WHERE kind = 'articles' AND dede_id = " +
                          std::to_string(id)) == "1";
        EXPECT_NE(arrived, conflicts.contains(id));
    }
    // The pages never took an article's id, so every article arrived.
    EXPECT_TRUE(conflicts.empty());
    EXPECT_TRUE(verification.complete());
}

TEST_P(MigrationMapTest, AnArticleDedeCmsWritesAfterTheFirstRunLandsAtItsOwnIdOnUpdate) {
    const auto target = make_target(GetParam(), folder, "new_article");
    const SiteProfile profile = sample_profile(site, *target);
    ASSERT_EQ(run(profile, true).outcome, RunOutcome::completed);
    // The site stays live: DedeCMS gives its next articles the ids after its highest (13).
    site.run(
        "INSERT INTO dede_archives (id, typeid, channel, click, title, shorttitle, litpic, pubdate, "
        "senddate, "
        "keywords, voteid, description, filename) VALUES (14, 2, 1, 0, '切换前的新文章', '', '', 1704416400, "
        "1704416400, '', 0, '', ''), (15, 2, 1, 0, '又一篇', '', '', 1704416400, 1704416400, '', 0, '', '');"
        "INSERT INTO dede_addonarticle (aid, typeid, body) VALUES (14, 2, '新的正文'), (15, 2, '正文')");
    const RunResult second = run(profile, false, true);
    ASSERT_EQ(second.outcome, RunOutcome::completed) << second.message;
    EXPECT_TRUE(second.problems.empty());
    for (const auto& [id, title] : {std::pair{"14", "切换前的新文章"}, {"15", "又一篇"}}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(target->value(std::string("SELECT title FROM zq_content WHERE id = ") + id), title);
        EXPECT_EQ(target->value(std::string("SELECT nuvok_id FROM dede2nuvok_map WHERE kind = 'articles' AND "
                                            "dede_id = ") +
                                id),
                  id);
    }
    // The single pages stay where DedeCMS's ids never reach.
    EXPECT_EQ(
        target->value("SELECT count(*) FROM dede2nuvok_map WHERE kind = 'page' AND nuvok_id < 16777216"),
        "0");
    EXPECT_NE(target->value("SELECT count(*) FROM dede2nuvok_map WHERE kind = 'page'"), "0");
}

TEST_P(MigrationMapTest, RowsOutsideTheMapAtArticlesIdsAreTheSitesOwnAndStayWhateverTheyHold) {
    const auto target = make_target(GetParam(), folder, "own_row");
    const SiteProfile profile = sample_profile(site, *target);
    ASSERT_EQ(run(profile, true).outcome, RunOutcome::completed);
    // Article 2's row becomes the site's own; article 1's row is the very row
    // the run would write, but no run recorded sending it (the buttons wrote
    // it, or a program before the map): the site's own as well.
    target->run("DELETE FROM dede2nuvok_map WHERE kind = 'articles' AND dede_id IN (1, 2)");
    target->run(
        "UPDATE zq_content SET title = '本站自己的文章', tags = '自己', filename = 'own' WHERE id = 2");
    const Rows own_before = target->rows("SELECT * FROM zq_content WHERE id IN (1, 2) ORDER BY id");

    const RunResult second = run(profile);
    ASSERT_EQ(second.outcome, RunOutcome::completed) << second.message;
    EXPECT_EQ(target->rows("SELECT * FROM zq_content WHERE id IN (1, 2) ORDER BY id"), own_before);
    EXPECT_EQ(
        target->value("SELECT count(*) FROM dede2nuvok_map WHERE kind = 'articles' AND dede_id IN (1, 2)"),
        "0");
    std::set<std::pair<std::string, std::int64_t>> conflicts;
    for (const auto& problem : second.problems)
        if (problem.error == "ID冲突") conflicts.insert({problem.kind, problem.id});
    // The articles and their tags.
    EXPECT_EQ(conflicts, (std::set<std::pair<std::string, std::int64_t>>{
                             {"articles", 1}, {"articles", 2}, {"tags", 1}, {"tags", 2}}));
    for (const auto& step : second.steps) {
        if (step.name == "articles") {
            EXPECT_EQ(step.failed, 2);
        }
    }

    const site_verify::Verification verification = site_verify::verify_site(profile);
    EXPECT_FALSE(verification.complete());
    ASSERT_EQ(verification.missing_listed(), 2);
    std::set<std::int64_t> named;
    for (const auto& item : verification.missing)
        if (item.reason == MissingReason::id_conflict) named.insert(item.id);
    EXPECT_EQ(named, (std::set<std::int64_t>{1, 2}));
}

TEST_P(MigrationMapTest, AnOlderMapGetsTheNuvokFingerprintAndARowChangedInNuvokIsNamedNotMissing) {
    const auto target = make_target(GetParam(), folder, "changed");
    const SiteProfile profile = sample_profile(site, *target);
    ASSERT_EQ(run(profile, true).outcome, RunOutcome::completed);
    // The map as the version before the NuvokCMS fingerprint left it.
    target->run("ALTER TABLE dede2nuvok_map DROP COLUMN nuvok_fingerprint");
    const RunResult again = run(profile);
    ASSERT_EQ(again.outcome, RunOutcome::completed) << again.message;
    EXPECT_EQ(target->value("SELECT count(*) FROM dede2nuvok_map WHERE nuvok_fingerprint = ''"), "0");
    // The items the verification names as changed in NuvokCMS.
    const auto changed = [&profile] {
        const site_verify::Verification verification = site_verify::verify_site(profile);
        std::set<std::int64_t> ids;
        for (const auto& item : verification.missing)
            if (item.reason == MissingReason::changed_in_nuvok) ids.insert(item.id);
        return ids;
    };
    EXPECT_TRUE(changed().empty());
    const std::int64_t missing_before = site_verify::verify_site(profile).missing_listed();

    // A person edits article 1 in NuvokCMS; article 3 is only visited.
    target->run("UPDATE zq_content SET content = '改过的正文' WHERE id = 1");
    target->run("UPDATE zq_content SET visits = visits + 5, likes = likes + 1 WHERE id = 3");
    const site_verify::Verification verification = site_verify::verify_site(profile);
    EXPECT_EQ(verification.missing_listed(), missing_before);
    EXPECT_EQ(changed(), std::set<std::int64_t>{1});
    EXPECT_NE(site_verify::verification_summary(verification).find("NUVOKCMS中已修改：1 条"),
              std::string::npos);
    // A later run leaves the changed row and its entry as they are.
    EXPECT_EQ(run(profile).outcome, RunOutcome::completed);
    EXPECT_EQ(target->value("SELECT content FROM zq_content WHERE id = 1"), "改过的正文");
    EXPECT_EQ(changed(), std::set<std::int64_t>{1});
}

TEST_P(MigrationMapTest, UpdateRewritesWhatChangedInDedeCmsAndNothingElse) {
    const auto target = make_target(GetParam(), folder, "update");
    const SiteProfile profile = sample_profile(site, *target);
    ASSERT_EQ(run(profile, true).outcome, RunOutcome::completed);
    const auto all_rows = [&] {
        return std::array{target->rows("SELECT * FROM zq_content ORDER BY id"),
                          target->rows("SELECT * FROM zq_content_sort ORDER BY id"),
                          target->rows("SELECT * FROM zq_link ORDER BY id")};
    };
    const auto before = all_rows();
    const Rows tags_and_urls =
        target->rows("SELECT tags, filename FROM zq_content WHERE id IN (1, 2) ORDER BY id");
    // A title, a body, a category's name and a friend link change in DedeCMS;
    // a picture set and a software item are deleted there.
    site.run(
        "UPDATE dede_archives SET title = '示例公司的新址' WHERE id = 1;"
        "UPDATE dede_addonarticle SET body = '<p>It''s been eleven years.</p>' WHERE aid = 2;"
        "UPDATE dede_arctype SET typename = '行业观察' WHERE id = 3;"
        "UPDATE dede_flink SET webname = '新的伙伴', url = 'http://partner.example.org/' WHERE id = 3;"
        // Only visited: not a change.
        "UPDATE dede_archives SET click = click + 7 WHERE id = 3;"
        "DELETE FROM dede_archives WHERE id IN (7, 9); DELETE FROM dede_addonimages WHERE aid = 7;"
        "DELETE FROM dede_addonsoft WHERE aid = 9;");

    // Without --update the changed rows stay as they are, and are counted.
    const RunResult unchanged = run(profile);
    ASSERT_EQ(unchanged.outcome, RunOutcome::completed) << unchanged.message;
    EXPECT_EQ(unchanged.changed(), 4);
    EXPECT_EQ(unchanged.updated(), 0);
    EXPECT_EQ(all_rows(), before);

    const RunResult updated = run(profile, false, true);
    ASSERT_EQ(updated.outcome, RunOutcome::completed) << updated.message;
    EXPECT_EQ(updated.updated(), 4);
    EXPECT_EQ(updated.changed(), 0);
    EXPECT_EQ(target->value("SELECT title FROM zq_content WHERE id = 1"), "示例公司的新址");
    EXPECT_EQ(testing::nuvok_shows(target->value("SELECT content FROM zq_content WHERE id = 2")),
              "<p>It's been eleven years.</p>");
    EXPECT_EQ(target->value("SELECT name FROM zq_content_sort WHERE scode = '3'"), "行业观察");
    EXPECT_EQ(target->value("SELECT count(*) FROM zq_link WHERE name = '新的伙伴' AND "
                            "link = 'http://partner.example.org/'"),
              "1");
    // Every other row is untouched, update_time included; the rewritten rows
    // keep their ids, tags and detail URLs, and each kind keeps its count.
    const auto after = all_rows();
    const std::array<std::set<std::string>, 3> rewritten_ids{
        std::set<std::string>{"1", "2"},
        std::set<std::string>{target->value("SELECT id FROM zq_content_sort WHERE scode = '3'")},
        std::set<std::string>{target->value("SELECT id FROM zq_link WHERE name = '新的伙伴'")}};
    for (std::size_t table = 0; table < after.size(); ++table) {
        ASSERT_EQ(after[table].size(), before[table].size());
        for (std::size_t row = 0; row < after[table].size(); ++row) {
            SCOPED_TRACE(after[table][row].at(0));
            EXPECT_EQ(after[table][row].at(0), before[table][row].at(0));
            if (!rewritten_ids[table].contains(after[table][row].at(0))) {
                EXPECT_EQ(after[table][row], before[table][row]);
            }
        }
    }
    EXPECT_EQ(target->rows("SELECT tags, filename FROM zq_content WHERE id IN (1, 2) ORDER BY id"),
              tags_and_urls);
    // The map holds the new fingerprints: a third run finds nothing changed.
    const RunResult again = run(profile, false, true);
    EXPECT_EQ(again.updated() + again.changed(), 0);
    EXPECT_EQ(all_rows(), after);

    // The deleted items, of two kinds, are listed as such by id, and stay in NuvokCMS.
    const site_verify::Verification verification = site_verify::verify_site(profile, &again);
    EXPECT_TRUE(verification.complete());
    std::vector<std::pair<std::string, std::int64_t>> deleted;
    for (const auto& item : verification.missing)
        if (item.reason == MissingReason::deleted_in_dede) deleted.emplace_back(item.kind, item.id);
    EXPECT_EQ(deleted, (std::vector<std::pair<std::string, std::int64_t>>{{"images", 7}, {"software", 9}}));
    EXPECT_EQ(target->value("SELECT count(*) FROM zq_content WHERE id IN (7, 9)"), "2");
    std::string error;
    ASSERT_FALSE(site_verify::write_verification_report(profile, verification, folder.path(), error).empty())
        << error;
    for (const char* report : {"dede2nuvok-report.csv", "dede2nuvok-report.html"})
        EXPECT_NE(read_text((folder.path() / report).string()).find("织梦中已删除"), std::string::npos)
            << report;
}

INSTANTIATE_TEST_SUITE_P(Targets, MigrationMapTest, ::testing::Values(TargetKind::sqlite, TargetKind::mysql),
                         [](const auto& info) {
                             return info.param == TargetKind::sqlite ? "sqlite" : "mysql";
                         });

// The server applies a row and the answer is lost with the connection: the
// run sends the row again only when it did not land, so nothing is doubled.
TEST(MigrationMapMysqlTest, RowsWhoseAnswersAreLostAreWrittenOnce) {
    RunFolder folder;
    DedeSite site;
    const auto whole = make_target(TargetKind::mysql, folder, "whole");
    ASSERT_EQ(run(sample_profile(site, *whole), true).outcome, RunOutcome::completed);

    const auto target = make_target(TargetKind::mysql, folder, "lost_answers");
    SiteProfile profile = sample_profile(site, *target);
    const DroppingProxy proxy(profile.target.login.port, {"zq_content_sort", "zq_content", "zq_link"});
    profile.target.login.port = proxy.port();
    const RunResult result = run(profile, true);
    ASSERT_EQ(result.outcome, RunOutcome::completed) << result.message;
    EXPECT_EQ(proxy.drops(), 3);
    for (const auto& step : result.steps) EXPECT_EQ(step.failed, 0) << step.name;
    for (const char* table : {"zq_content_sort", "zq_content", "zq_link"})
        EXPECT_EQ(target->value(std::string("SELECT count(*) FROM ") + table),
                  whole->value(std::string("SELECT count(*) FROM ") + table))
            << table;
    // Every row has its entry, the ones whose answers were lost too.
    EXPECT_EQ(target->value("SELECT count(*) FROM dede2nuvok_map"),
              whole->value("SELECT count(*) FROM dede2nuvok_map"));
    EXPECT_TRUE(site_verify::verify_site(profile, &result).complete());
}

}  // namespace
}  // namespace dede::testing
