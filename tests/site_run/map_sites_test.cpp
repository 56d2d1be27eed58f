// The migration map knows its DedeCMS site: a second site into the same
// target is refused with both names unless the profile merges sites, and
// merged sites' runs, updates and rollbacks touch only their own rows; a map
// of an earlier version is taken as the site's own, said once; a source that
// lost all its rows stops the run. On both targets.

#include <gtest/gtest.h>

#include <atomic>

#include "common/execution_log.h"
#include "site_profile/profile_places.h"
#include "site_run/rollback.h"
#include "site_run/site_fixture.h"
#include "site_run/site_run.h"

namespace dede::testing {
namespace {

using namespace site_migration;
using site_profile::SiteProfile;
using site_profile::TargetKind;

// Runs the migration with a stop flag that is never raised, so any outcome other than completed
// comes from the run itself. Each call has a log of its own; what earlier runs did is known only
// through the target.
RunResult run(const SiteProfile& profile, bool update = false) {
    static const std::atomic<bool> kNoStop{false};
    ExecutionLog log;
    site_migration::RunSettings settings{profile, false, false};
    settings.update = update;
    return site_migration::run_site_migration(settings, kNoStop, {}, log);
}

// The sample site as a second site: every id 100 higher, other link names.
void make_second_site(const DedeSite& site) {
    // A zero reid or topid stays 0 and the rest move with the ids, so 3 becomes 103 and categories
    // keep pointing at their own parents. Articles and tag entries move by the same 100: article 1
    // becomes 101.
    std::string sql =
        "UPDATE dede_arctype SET id = id + 100, reid = IF(reid = 0, 0, reid + 100), "
        "topid = IF(topid = 0, 0, topid + 100);"
        "UPDATE dede_archives SET id = id + 100, typeid = typeid + 100, typeid2 = '0';"
        "UPDATE dede_taglist SET aid = aid + 100, typeid = typeid + 100;"
        "UPDATE dede_flink SET webname = CONCAT('乙站', webname), url = CONCAT(url, '?b=1');";
    // The addon tables hold the second half of each article and are joined by aid, so they have to
    // move along with dede_archives.
    for (const char* addon : {"addonarticle", "addonimages", "addonsoft", "addonshop", "addoncase"})
        sql += std::string("UPDATE dede_") + addon + " SET aid = aid + 100, typeid = typeid + 100;";
    site.run(sql);
}

// Every row of NuvokCMS's tables, the migration map's apart.
std::vector<Rows> site_tables(const NuvokTarget& target) {
    // One entry per table, in the fixed order of kNuvokTables. Two snapshots are equal only if no
    // row was added, changed or lost between them.
    std::vector<Rows> tables;
    for (const NuvokTable& table : kNuvokTables)
        tables.push_back(table_rows(target, table.name, table.columns));
    return tables;
}

// GoogleTest builds a new fixture for every test and parameter, so changes to the sites or the
// folder do not carry over to the next test.
class MapSitesTest : public ::testing::TestWithParam<TargetKind> {
protected:
    RunFolder folder;
    DedeSite first_site;
    DedeSite second_site;
};

// The steps build on one another in a single target: the first site alone, the second refused,
// both merged, each updated, the second undone, the first alone again.
TEST_P(MapSitesTest, AnotherSiteIsRefusedWithBothNamesAndMergedSitesKeepTheirOwnRows) {
    const auto target = make_target(GetParam(), folder, "two_sites");
    SiteProfile first = sample_profile(first_site, *target);
    ASSERT_EQ(run(first).outcome, RunOutcome::completed);
    // The state that the refusals must leave untouched and that the last rollback must bring back.
    const std::vector<Rows> first_only = site_tables(*target);

    make_second_site(second_site);
    SiteProfile second = sample_profile(second_site, *target);
    // The custom model picks its articles by category id, and those ids have just moved up by 100.
    second.custom_models.front().categories = "109";
    const RunResult refused = run(second);
    EXPECT_EQ(refused.outcome, RunOutcome::refused);
    EXPECT_EQ(refused.reason, RunReason::other_site);
    EXPECT_NE(refused.message.find(site_profile::site_name(first.source)), std::string::npos)
        << refused.message;
    EXPECT_NE(refused.message.find(site_profile::site_name(second.source)), std::string::npos)
        << refused.message;
    EXPECT_NE(refused.message.find("merge_sites = true"), std::string::npos) << refused.message;
    // The refusal has to come before the first write.
    EXPECT_EQ(site_tables(*target), first_only);
    // Nor does its rollback remove the first site's rows.
    ExecutionLog log;
    EXPECT_TRUE(site_migration::rollback_migration({second, false, true}, log).refused);
    EXPECT_EQ(site_tables(*target), first_only);

    // Set on both profiles, because the first site's update further down also meets a target
    // shared by two sites.
    second.options.merge_sites = true;
    first.options.merge_sites = true;
    const RunResult merged = run(second);
    ASSERT_EQ(merged.outcome, RunOutcome::completed) << merged.message;
    EXPECT_TRUE(merged.problems.empty());
    EXPECT_EQ(target->value("SELECT count(DISTINCT site) FROM dede2nuvok_map"), "2");
    // Both sites hold the same sample article, as 1 and as 101. Equal titles show that the second
    // copy arrived under its own id without replacing the first.
    EXPECT_EQ(target->value("SELECT title FROM zq_content WHERE id = 101"),
              target->value("SELECT title FROM zq_content WHERE id = 1"));

    // An update of one site rewrites only its own rows.
    second_site.run("UPDATE dede_archives SET title = '乙站改过的标题' WHERE id = 101");
    // Read before the updates, to compare with afterwards.
    const std::string first_title = target->value("SELECT title FROM zq_content WHERE id = 1");
    const RunResult first_update = run(first, true);
    ASSERT_EQ(first_update.outcome, RunOutcome::completed) << first_update.message;
    // Nothing changed in the first source, so its update must write nothing, even though the
    // second site's source has a new title by now.
    EXPECT_EQ(first_update.updated(), 0);
    EXPECT_EQ(first_update.items_written(), 0);
    const RunResult second_update = run(second, true);
    ASSERT_EQ(second_update.outcome, RunOutcome::completed) << second_update.message;
    // Exactly the one article whose title was changed above.
    EXPECT_EQ(second_update.updated(), 1);
    EXPECT_EQ(target->value("SELECT title FROM zq_content WHERE id = 101"), "乙站改过的标题");
    EXPECT_EQ(target->value("SELECT title FROM zq_content WHERE id = 1"), first_title);

    // Undoing the second site leaves the first exactly as it was.
    const auto undone = site_migration::rollback_migration({second, false, true}, log);
    EXPECT_FALSE(undone.refused) << undone.message;
    EXPECT_EQ(undone.left, 0);
    EXPECT_EQ(site_tables(*target), first_only);
    // The map must still hold the first site's entries; the rollback takes out only those of the
    // site it undoes.
    EXPECT_NE(target->value("SELECT count(*) FROM dede2nuvok_map"), "0");
    // And with the second site's entries gone, the first runs alone again, unmerged.
    first.options.merge_sites = false;
    // Would be refused as other_site if any trace of the second site still counted, since merging
    // is switched off again.
    EXPECT_EQ(run(first).outcome, RunOutcome::completed);
}

TEST_P(MapSitesTest, AMapOfAnEarlierVersionIsTakenAsTheSitesOwnSaidOnce) {
    const auto target = make_target(GetParam(), folder, "old_map");
    const SiteProfile first = sample_profile(first_site, *target);
    ASSERT_EQ(run(first).outcome, RunOutcome::completed);
    // Counted before the map is put into its old shape, which has no site column and no
    // dede2nuvok_sites table beside it. The same number must appear in the note and later under
    // site 1.
    const std::string entries = target->value("SELECT count(*) FROM dede2nuvok_map");
    // The map as the version before sites wrote it.
    target->run(
        "CREATE TABLE old_map (kind VARCHAR(64) NOT NULL, dede_id BIGINT NOT NULL, nuvok_id BIGINT NOT NULL, "
        "fingerprint VARCHAR(16) NOT NULL, run_number INT NOT NULL, run_time VARCHAR(19) NOT NULL, "
        "nuvok_fingerprint VARCHAR(32) NOT NULL DEFAULT '', PRIMARY KEY (kind, dede_id));"
        "INSERT INTO old_map SELECT kind, dede_id, nuvok_id, fingerprint, run_number, run_time, "
        "nuvok_fingerprint FROM dede2nuvok_map;"
        "DROP TABLE dede2nuvok_map; DROP TABLE dede2nuvok_sites;"
        "ALTER TABLE old_map RENAME TO dede2nuvok_map;");
    const std::vector<Rows> before = site_tables(*target);

    const RunResult upgraded = run(first);
    ASSERT_EQ(upgraded.outcome, RunOutcome::completed) << upgraded.message;
    EXPECT_NE(upgraded.map_note.find("早先的版本"), std::string::npos) << upgraded.map_note;
    EXPECT_NE(upgraded.map_note.find(entries), std::string::npos) << upgraded.map_note;
    // The old entries are recognised as this site's, so the run finds every row already migrated.
    // Had the map been ignored, the rows would have been written again.
    EXPECT_EQ(upgraded.items_written(), 0);
    EXPECT_EQ(site_tables(*target), before);
    EXPECT_EQ(target->value("SELECT count(*) FROM dede2nuvok_map WHERE site = 1"), entries);
    // The run before has already converted the map, so there is nothing left to say.
    EXPECT_EQ(run(first).map_note, "");

    make_second_site(second_site);
    // Once taken over, the map belongs to the first site and guards the target against another one
    // like a map written today.
    EXPECT_EQ(run(sample_profile(second_site, *target)).reason, RunReason::other_site);
}

TEST_P(MapSitesTest, ASourceThatLostAllItsRowsStopsTheRunInsteadOfCallingEverythingDeleted) {
    const auto target = make_target(GetParam(), folder, "emptied");
    const SiteProfile first = sample_profile(first_site, *target);
    ASSERT_EQ(run(first).outcome, RunOutcome::completed);
    // Rows and map entries are both recorded, because a run that took the empty source at its word
    // could change either.
    const std::vector<Rows> before = site_tables(*target);
    const std::string entries = target->value("SELECT count(*) FROM dede2nuvok_map");
    first_site.run(
        "DELETE FROM dede_arctype; DELETE FROM dede_archives; DELETE FROM dede_flink; DELETE FROM "
        "dede_taglist;"
        "DELETE FROM dede_addonarticle; DELETE FROM dede_addonimages; DELETE FROM dede_addonsoft;"
        "DELETE FROM dede_addonshop; DELETE FROM dede_addoncase; DELETE FROM dede_mytag; DELETE FROM "
        "dede_myad;");
    // Both ways of running are tried on the same target; the first refusal leaves it unchanged, so
    // the second starts from the same state.
    for (const bool update : {false, true}) {
        SCOPED_TRACE(update ? "--update" : "a run");
        const RunResult emptied = run(first, update);
        EXPECT_EQ(emptied.outcome, RunOutcome::refused);
        EXPECT_EQ(emptied.reason, RunReason::source_emptied);
        EXPECT_NE(emptied.message.find("没有任何一行"), std::string::npos) << emptied.message;
        EXPECT_EQ(site_tables(*target), before);
        // The entries must stay, since they are what ties the migrated rows to their source.
        EXPECT_EQ(target->value("SELECT count(*) FROM dede2nuvok_map"), entries);
    }
}

// Runs every test above once per target kind, with a new fixture each time.
INSTANTIATE_TEST_SUITE_P(Targets, MapSitesTest, ::testing::Values(TargetKind::sqlite, TargetKind::mysql),
                         [](const auto& info) {
                             // Puts a readable name at the end of the test's name instead of an
                             // index; GoogleTest requires these names to be unique.
                             return info.param == TargetKind::sqlite ? "sqlite" : "mysql";
                         });

}  // namespace
}  // namespace dede::testing
