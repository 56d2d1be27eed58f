// --update against the webmaster's own hand in NuvokCMS: an edit on both
// sides, a row deleted there, tags and file names edited there, tags and
// items withdrawn in DedeCMS, and an update the database refuses.

#include <gtest/gtest.h>

#include <atomic>
#include <set>

#include "common/execution_log.h"
#include "site_run/site_fixture.h"
#include "site_run/site_run.h"
#include "site_verify/verification.h"

namespace dede::testing {
namespace {

using site_migration::LeftToNuvok;
using site_migration::RunOutcome;
using site_migration::RunResult;
using site_profile::SiteProfile;
using site_profile::TargetKind;
using site_verify::MissingReason;

// Named flags let a test spell out just what it asks for, as in {.update = true}. With all of them
// false it is a plain repeated run, neither fresh nor updating.
struct Asked {
    bool fresh = false, update = false, force = false, restore = false;
};

// Each call is a complete run with its own log and settings. What one run knows of an earlier one
// therefore comes from the databases, which is what these tests depend on when they call it
// several times.
RunResult run(const SiteProfile& profile, Asked asked = {}) {
    static const std::atomic<bool> kNoStop{false};
    ExecutionLog log;
    site_migration::RunSettings settings{profile, asked.fresh, false};
    settings.update = asked.update;
    settings.force = asked.force;
    settings.restore = asked.restore;
    return site_migration::run_site_migration(settings, kNoStop, {}, log);
}

// The items the verification names for `reason`.
std::set<std::int64_t> named(const site_verify::Verification& verification, MissingReason reason) {
    // The set drops the kind of each item, so an article and a link with the same id would merge
    // into one entry. A test that has to tell them apart collects pairs of kind and id instead.
    std::set<std::int64_t> ids;
    for (const auto& item : verification.missing)
        if (item.reason == reason) ids.insert(item.id);
    return ids;
}

// Each test and target kind starts with a new folder and site, so the edits one test plants in the
// source do not reach another.
class UpdateEditsTest : public ::testing::TestWithParam<TargetKind> {
protected:
    RunFolder folder;
    DedeSite site;
};

// The fresh run sets the state both sides are compared with. Then both sides are edited, a plain
// update must keep the webmaster's rows, and a forced update must replace them.
TEST_P(UpdateEditsTest, AnEditOnBothSidesKeepsNuvokCmsVersionUnlessForced) {
    const auto target = make_target(GetParam(), folder, "both");
    const SiteProfile profile = sample_profile(site, *target);
    ASSERT_EQ(run(profile, {.fresh = true}).outcome, RunOutcome::completed);
    // The run's own later steps (tags, detail URLs) are no edits.
    EXPECT_TRUE(named(site_verify::verify_site(profile), MissingReason::changed_in_nuvok).empty());
    const std::string category = target->value("SELECT id FROM zq_content_sort WHERE scode = '3'");
    // The link is looked up by its name, so its id must be fetched before the edits below change
    // that name. Later checks use the id.
    const std::string link = target->value("SELECT id FROM zq_link WHERE name = '合作伙伴'");
    // Article 1 is changed in its title here and in its content on the other side, while the
    // category and the link are changed in the same column on both sides. The conflict is thus
    // judged for the whole row, not column by column.
    site.run(
        "UPDATE dede_archives SET title = '织梦的新标题' WHERE id = 1;"
        "UPDATE dede_arctype SET typename = '织梦的新名' WHERE id = 3;"
        "UPDATE dede_flink SET webname = '织梦的伙伴' WHERE id = 3;");
    target->run(
        "UPDATE zq_content SET content = '站长改的正文' WHERE id = 1;"
        "UPDATE zq_content_sort SET name = '站长改的名' WHERE id = " +
        category + ";UPDATE zq_link SET name = '站长的伙伴' WHERE id = " + link);

    const RunResult kept = run(profile, {.update = true});
    ASSERT_EQ(kept.outcome, RunOutcome::completed) << kept.message;
    // The three are the article, the category and the link. None of them counts as updated.
    EXPECT_EQ(kept.both_changed(), 3);
    EXPECT_EQ(kept.updated(), 0);
    // The old title beside the webmaster's content shows that the two edits were not merged: the
    // new DedeCMS title stays out although nobody touched the title in NuvokCMS.
    EXPECT_EQ(target->value("SELECT title FROM zq_content WHERE id = 1") + "|" +
                  target->value("SELECT content FROM zq_content WHERE id = 1"),
              "示例公司乔迁新址|站长改的正文");
    EXPECT_EQ(target->value("SELECT name FROM zq_content_sort WHERE id = " + category), "站长改的名");
    EXPECT_EQ(target->value("SELECT name FROM zq_link WHERE id = " + link), "站长的伙伴");
    EXPECT_NE(site_migration::left_to_nuvok_summary(kept).find("两边都已修改的 3 条"), std::string::npos);
    const site_verify::Verification verification = site_verify::verify_site(profile, &kept);
    // An item can be present yet out of date. Nothing is absent, so the verification is complete,
    // but three DedeCMS changes were not taken over, so it is not current.
    EXPECT_TRUE(verification.complete());
    EXPECT_FALSE(verification.current());  // the command exits 1
    EXPECT_EQ(verification.count(MissingReason::both_changed), 3);
    for (const auto& item : verification.missing)
        if (item.reason == MissingReason::both_changed) {
            EXPECT_NE(item.detail.find("织梦："), std::string::npos) << item.detail;
            EXPECT_NE(item.detail.find("；NUVOKCMS："), std::string::npos) << item.detail;
        }
    std::string error;
    ASSERT_FALSE(site_verify::write_verification_report(profile, verification, folder.path(), error).empty());
    for (const char* report : {"dede2nuvok-report.csv", "dede2nuvok-report.html"})
        EXPECT_NE(read_text((folder.path() / report).string()).find("两边都已修改"), std::string::npos);

    // The update before this one must leave the conflicts recognisable, or there would be nothing
    // left to force here.
    const RunResult forced = run(profile, {.update = true, .force = true});
    ASSERT_EQ(forced.outcome, RunOutcome::completed) << forced.message;
    EXPECT_EQ(forced.updated(), 3);
    // The same three rows count twice: as updated, and as replacing an edit made in NuvokCMS.
    EXPECT_EQ(forced.replaced(), 3);
    EXPECT_EQ(target->value("SELECT title FROM zq_content WHERE id = 1"), "织梦的新标题");
    EXPECT_NE(target->value("SELECT content FROM zq_content WHERE id = 1"), "站长改的正文");
    EXPECT_EQ(target->value("SELECT name FROM zq_content_sort WHERE id = " + category), "织梦的新名");
    EXPECT_EQ(target->value("SELECT name FROM zq_link WHERE id = " + link), "织梦的伙伴");
    EXPECT_TRUE(site_verify::verify_site(profile, &forced).current());
}

TEST_P(UpdateEditsTest, ARowDeletedInNuvokCmsStaysDeletedUnlessRestored) {
    const auto target = make_target(GetParam(), folder, "deleted");
    const SiteProfile profile = sample_profile(site, *target);
    ASSERT_EQ(run(profile, {.fresh = true}).outcome, RunOutcome::completed);
    // Saved before the deletion so that the restored article can be compared with it, its id
    // included.
    const Rows article = target->rows("SELECT id, title, scode FROM zq_content WHERE id = 2");
    target->run("DELETE FROM zq_content WHERE id = 2; DELETE FROM zq_link WHERE name = '合作伙伴'");
    // Both runs work on the same target in turn. The second pass therefore also shows that the
    // first did not forget the deletions or bring the rows back.
    for (const Asked asked : {Asked{}, Asked{.update = true}}) {
        const RunResult again = run(profile, asked);
        ASSERT_EQ(again.outcome, RunOutcome::completed) << again.message;
        EXPECT_EQ(again.deleted_in_nuvok(), 2);
        EXPECT_EQ(target->value("SELECT count(*) FROM zq_content WHERE id = 2"), "0");
        EXPECT_EQ(target->value("SELECT count(*) FROM zq_link WHERE name = '合作伙伴'"), "0");
        // The article, and the link by its id in flink.
        EXPECT_EQ(named(site_verify::verify_site(profile, &again), MissingReason::deleted_in_nuvok),
                  (std::set<std::int64_t>{2, 3}));
    }
    // Restoring is asked for together with the update. The article must return under its old id 2,
    // while the link is only checked by name.
    const RunResult restored = run(profile, {.update = true, .restore = true});
    ASSERT_EQ(restored.outcome, RunOutcome::completed) << restored.message;
    EXPECT_EQ(target->rows("SELECT id, title, scode FROM zq_content WHERE id = 2"), article);
    EXPECT_EQ(target->value("SELECT count(*) FROM zq_link WHERE name = '合作伙伴'"), "1");
    // A plain run afterwards finds no deletion, so the restored rows are known to the run again.
    EXPECT_EQ(run(profile).deleted_in_nuvok(), 0);
}

TEST_P(UpdateEditsTest, TheWebmastersTagsAndFileNamesWinAndTagsRemovedInDedeCmsGo) {
    const auto target = make_target(GetParam(), folder, "tags");
    const SiteProfile profile = sample_profile(site, *target);
    ASSERT_EQ(run(profile, {.fresh = true}).outcome, RunOutcome::completed);
    // Article 2 must have tags at the start, or finding them empty at the end would prove nothing.
    ASSERT_NE(target->value("SELECT tags FROM zq_content WHERE id = 2"), "");
    target->run(
        "UPDATE zq_content SET tags = '站长的标签' WHERE id = 1;"
        "UPDATE zq_content SET filename = 'my-own-url' WHERE id = 3;"
        "UPDATE zq_content_sort SET name = '站长的分类' WHERE scode = '6';"
        "UPDATE zq_link SET name = '站长的链接' WHERE name = '示例网站'");
    // The source loses the tags of article 2 only. It is not edited in NuvokCMS, so nothing there
    // stands against the removal.
    site.run("DELETE FROM dede_taglist WHERE aid = 2");
    for (const Asked asked : {Asked{}, Asked{.update = true}}) {
        ASSERT_EQ(run(profile, asked).outcome, RunOutcome::completed);
        EXPECT_EQ(target->value("SELECT tags FROM zq_content WHERE id = 1"), "站长的标签");
        EXPECT_EQ(target->value("SELECT filename FROM zq_content WHERE id = 3"), "my-own-url");
        // Two counts joined as text: one category and one link give "1" and "1", hence "11".
        EXPECT_EQ(target->value("SELECT count(*) FROM zq_content_sort WHERE name = '站长的分类'") +
                      target->value("SELECT count(*) FROM zq_link WHERE name = '站长的链接'"),
                  "11");
        // Items, a category and a link, each by its DedeCMS id.
        std::set<std::pair<std::string, std::int64_t>> changed;
        // The kind is kept because article 1 and link 1 share a number. Article 2 must not appear,
        // even after the update has emptied its tags: that change came from the run, not from the
        // webmaster.
        for (const auto& item : site_verify::verify_site(profile).missing)
            if (item.reason == MissingReason::changed_in_nuvok) changed.emplace(item.kind, item.id);
        EXPECT_EQ(changed, (std::set<std::pair<std::string, std::int64_t>>{
                               {"articles", 1}, {"articles", 3}, {"categories", 6}, {"links", 1}}));
    }
    // Only the update takes DedeCMS's removal, and the row stays the run's own.
    EXPECT_EQ(target->value("SELECT tags FROM zq_content WHERE id = 2"), "");
    // An article whose tag rows were left alone keeps its tags, so the removal reaches only the
    // one that lost them.
    EXPECT_EQ(target->value("SELECT tags FROM zq_content WHERE id = 6"), "风景");
}

TEST_P(UpdateEditsTest, ItemsWithdrawnInDedeCmsAreHiddenByTheUpdate) {
    const auto target = make_target(GetParam(), folder, "withdrawn");
    const SiteProfile profile = sample_profile(site, *target);
    ASSERT_EQ(run(profile, {.fresh = true}).outcome, RunOutcome::completed);
    // Two ways to withdraw an item: article 1 gets arcrank -1 and article 2 loses its row in the
    // addon table. Both must be treated alike.
    site.run(
        "UPDATE dede_archives SET arcrank = -1 WHERE id = 1; DELETE FROM dede_addonarticle WHERE aid = 2");
    // A run without update hides nothing. The verification names both as still shown, and the
    // target does not count as current.
    const RunResult plain = run(profile);
    EXPECT_EQ(named(site_verify::verify_site(profile, &plain), MissingReason::withdrawn_shown),
              (std::set<std::int64_t>{1, 2}));
    EXPECT_FALSE(site_verify::verify_site(profile, &plain).current());

    // Works on a copy of the profile, so the later runs still hide. With hiding switched off, the
    // update leaves both rows alone and the verification accepts that as current. This has to come
    // before the hiding run, while the rows are still shown.
    SiteProfile naming = profile;
    naming.options.hide_withdrawn = false;
    const RunResult named_only = run(naming, {.update = true});
    EXPECT_EQ(named_only.withdrawn(), 0);
    EXPECT_TRUE(site_verify::verify_site(naming, &named_only).current());

    const RunResult hidden = run(profile, {.update = true});
    ASSERT_EQ(hidden.outcome, RunOutcome::completed) << hidden.message;
    EXPECT_EQ(hidden.withdrawn(), 2);
    // The statuses of articles 1, 2 and 3 joined as text: the two withdrawn ones give 0 and 0, and
    // the untouched third gives 1.
    EXPECT_EQ(target->value("SELECT status FROM zq_content WHERE id = 1") +
                  target->value("SELECT status FROM zq_content WHERE id = 2") +
                  target->value("SELECT status FROM zq_content WHERE id = 3"),
              "001");
    const site_verify::Verification verification = site_verify::verify_site(profile, &hidden);
    EXPECT_EQ(named(verification, MissingReason::withdrawn_hidden), (std::set<std::int64_t>{1, 2}));
    EXPECT_TRUE(verification.current());
    // Rows hidden by an earlier update are not counted again.
    EXPECT_EQ(run(profile, {.update = true}).withdrawn(), 0);

    // Published again, the item is shown again by the next update.
    site.run("UPDATE dede_archives SET arcrank = 0 WHERE id = 1");
    const RunResult again = run(profile, {.update = true});
    // Only article 1 is published again. Article 2 still lacks its addon row, so the count is one.
    EXPECT_EQ(again.updated(), 1);
    EXPECT_EQ(target->value("SELECT status FROM zq_content WHERE id = 1"), "1");
}

TEST_P(UpdateEditsTest, AnUpdateTheDatabaseRefusesFailsTheRun) {
    const auto target = make_target(GetParam(), folder, "refused");
    const SiteProfile profile = sample_profile(site, *target);
    ASSERT_EQ(run(profile, {.fresh = true}).outcome, RunOutcome::completed);
    // The trigger is planted after the fresh run, so that article 1 is already in place and only
    // its later title change is refused.
    if (GetParam() == TargetKind::sqlite) {
        target->run(
            "CREATE TRIGGER refuse_one BEFORE UPDATE OF title ON zq_content WHEN NEW.id = 1 "
            "BEGIN SELECT RAISE(ABORT, 'planted refusal'); END");
    } else {
        // The MySQL trigger has no column list, so it compares the old and new title itself. The
        // DELIMITER lines keep the semicolons inside the trigger body from ending the statement
        // early.
        target->run(
            "DELIMITER //\nCREATE TRIGGER refuse_one BEFORE UPDATE ON zq_content FOR EACH ROW BEGIN "
            "IF NEW.id = 1 AND NEW.title <> OLD.title THEN SIGNAL SQLSTATE '45000' SET "
            "MESSAGE_TEXT = 'planted refusal'; END IF; END//\nDELIMITER ;\n");
    }
    site.run("UPDATE dede_archives SET title = '织梦的新标题' WHERE id = 1");
    const RunResult refused = run(profile, {.update = true});
    // One refused row does not stop the run: the outcome is still completed, and the failure shows
    // in failed_updates, in the verification and in its verdict.
    ASSERT_EQ(refused.outcome, RunOutcome::completed) << refused.message;
    EXPECT_EQ(refused.failed_updates(), 1);
    EXPECT_EQ(target->value("SELECT title FROM zq_content WHERE id = 1"), "示例公司乔迁新址");
    const site_verify::Verification verification = site_verify::verify_site(profile, &refused);
    EXPECT_EQ(named(verification, MissingReason::update_failed), std::set<std::int64_t>{1});
    EXPECT_FALSE(verification.current());
    EXPECT_NE(site_verify::verification_verdict(verification).find("1 条更新失败"), std::string::npos)
        << site_verify::verification_verdict(verification);
}

INSTANTIATE_TEST_SUITE_P(Targets, UpdateEditsTest, ::testing::Values(TargetKind::sqlite, TargetKind::mysql),
                         [](const auto& info) {
                             // The returned text becomes the end of the test name, which
                             // GoogleTest limits to letters, digits and underscores.
                             return info.param == TargetKind::sqlite ? "sqlite" : "mysql";
                         });

}  // namespace
}  // namespace dede::testing
