// Undoing a migration into a NuvokCMS site with content of its own: only the
// rows the map lists go, a row changed in NuvokCMS stays unless forced, a
// category that rows staying still use stays, and a dry run removes nothing.
// On both targets.

#include "site_run/rollback.h"

#include <gtest/gtest.h>

#include <atomic>

#include "common/execution_log.h"
#include "site_run/site_fixture.h"
#include "site_run/site_run.h"

namespace dede::testing {
namespace {

using site_migration::RollbackResult;
using site_migration::RunOutcome;
using site_profile::SiteProfile;
using site_profile::TargetKind;

// Takes the two switches in the order the options hold them, dry run before force, and gives each
// call a log of its own, so calls in one test share nothing but the profile and the target it
// names.
RollbackResult rollback(const SiteProfile& profile, bool dry_run, bool force) {
    ExecutionLog log;
    return site_migration::rollback_migration({profile, dry_run, force}, log);
}

// Gives -1 for a kind the result does not list, which is distinct from a listed kind with 0
// removed, so comparing two results through it also catches a kind that one of them lacks.
std::int64_t removed(const RollbackResult& result, const std::string& kind) {
    for (const auto& counts : result.kinds)
        if (counts.kind == kind) return counts.removed;
    return -1;
}

// Needs a finished migration, since it clones row 1; without that row the SELECT is empty and
// nothing is inserted. The fixed id 500 lets the checks name the site's own article and has to
// stay clear of the migrated ids.
constexpr const char* kContentCopy =
    "INSERT INTO zq_content (id, acode, scode, subscode, title, titlecolor, subtitle, filename, author, "
    "source, outlink, date, ico, pics, content, tags, enclosure, keywords, description, sorting, status, "
    "istop, isrecommend, isheadline, visits, likes, oppose, create_user, update_user, create_time, "
    "update_time) SELECT 500, acode, scode, subscode, '本站自己的文章', titlecolor, subtitle, filename, "
    "author, "
    "source, outlink, date, ico, pics, content, tags, enclosure, keywords, description, sorting, status, "
    "istop, isrecommend, isheadline, visits, likes, oppose, create_user, update_user, create_time, "
    "update_time FROM zq_content WHERE id = 1";
// Leaves id out for the database to assign. The scode 900 is what the later check looks for, and
// the row cloned is the migrated category with scode 2.
constexpr const char* kCategoryCopy =
    "INSERT INTO zq_content_sort (acode, mcode, pcode, scode, name, listtpl, contenttpl, status, outlink, "
    "subname, ico, pic, title, keywords, description, filename, sorting, create_user, update_user, "
    "create_time, update_time) SELECT acode, mcode, pcode, '900', '本站自己的分类', listtpl, contenttpl, "
    "status, outlink, subname, ico, pic, title, keywords, description, filename, sorting, create_user, "
    "update_user, create_time, update_time FROM zq_content_sort WHERE scode = '2'";
// The subquery picks a single row, so one link is added however many were migrated.
constexpr const char* kLinkCopy =
    "INSERT INTO zq_link (acode, gid, name, link, logo, sorting, create_user, update_user, create_time, "
    "update_time) SELECT acode, gid, '本站自己的链接', link, logo, sorting, create_user, update_user, "
    "create_time, update_time FROM zq_link WHERE id = (SELECT min(id) FROM zq_link)";

class RollbackTest : public ::testing::TestWithParam<TargetKind> {
protected:
    RunFolder folder;
    DedeSite site;
};

TEST_P(RollbackTest, OnlyMigratedRowsGoAndAChangedRowStaysUnlessForced) {
    const auto target = make_target(GetParam(), folder, "rollback");
    const SiteProfile profile = sample_profile(site, *target);
    static const std::atomic<bool> kNoStop{false};
    ExecutionLog log;
    ASSERT_EQ(site_migration::run_site_migration({profile, true, false}, kNoStop, {}, log).outcome,
              RunOutcome::completed);
    // The NuvokCMS site's own rows, and article 2 edited in NuvokCMS. (MySQL
    // takes the columns NuvokCMS fills itself as empty only outside strict mode.)
    const std::string mode = GetParam() == TargetKind::mysql ? "SET SESSION sql_mode = '';\n" : "";
    target->run(mode + kContentCopy);
    target->run(mode + kCategoryCopy);
    target->run(kLinkCopy);
    target->run("UPDATE zq_content SET title = '在NUVOKCMS中改过' WHERE id = 2");
    const std::string entries = target->value("SELECT count(*) FROM dede2nuvok_map");
    const auto counts = [&] {
        return target->value("SELECT count(*) FROM zq_content") + "/" +
               target->value("SELECT count(*) FROM zq_content_sort") + "/" +
               target->value("SELECT count(*) FROM zq_link");
    };
    const std::string before = counts();

    const RollbackResult dry = rollback(profile, true, false);
    EXPECT_FALSE(dry.emptied());
    EXPECT_EQ(counts(), before);
    EXPECT_EQ(target->value("SELECT count(*) FROM dede2nuvok_map"), entries);
    EXPECT_EQ(removed(dry, "link"), 3);

    const RollbackResult undone = rollback(profile, false, false);
    EXPECT_TRUE(undone.message.empty()) << undone.message;
    EXPECT_FALSE(undone.emptied());
    ASSERT_GE(undone.kept.size(), 1u);
    EXPECT_EQ(undone.kept[0].kind, "articles");
    EXPECT_EQ(undone.kept[0].dede_id, 2);
    EXPECT_FALSE(undone.kept[0].in_use);
    // The dry run foresaw all of it, the categories kept in use included.
    for (const auto& kind : dry.kinds) EXPECT_EQ(removed(undone, kind.kind), kind.removed) << kind.kind;
    ASSERT_EQ(dry.kept.size(), undone.kept.size());
    for (std::size_t k = 0; k < dry.kept.size(); ++k) {
        EXPECT_EQ(dry.kept[k].nuvok_id, undone.kept[k].nuvok_id);
        EXPECT_EQ(dry.kept[k].in_use, undone.kept[k].in_use);
    }
    // What stays: the site's own rows and the changed article, with its entry,
    // and the categories they stand in (category 2, and category 1 above it),
    // with theirs.
    EXPECT_EQ(target->rows("SELECT id FROM zq_content ORDER BY id"), (Rows{{"2"}, {"500"}}));
    EXPECT_EQ(target->rows("SELECT scode FROM zq_content_sort ORDER BY scode"),
              (Rows{{"1"}, {"2"}, {"900"}}));
    EXPECT_EQ(target->rows("SELECT name FROM zq_link"), (Rows{{"本站自己的链接"}}));
    EXPECT_EQ(target->rows("SELECT kind, dede_id FROM dede2nuvok_map ORDER BY kind, dede_id"),
              (Rows{{"articles", "2"}, {"category", "1"}, {"category", "2"}}));
    EXPECT_EQ(undone.left, 3);
    const std::string summary = site_migration::rollback_summary(undone, false);
    EXPECT_NE(summary.find("NUVOKCMS中已修改，未删除：1 条"), std::string::npos) << summary;
    EXPECT_NE(summary.find("保留的内容仍在使用，未删除：2 条"), std::string::npos) << summary;

    // Forced, the changed article goes; its category stays while the site's own article is in it.
    const RollbackResult forced = rollback(profile, false, true);
    EXPECT_EQ(removed(forced, "articles"), 1);
    EXPECT_EQ(target->rows("SELECT id FROM zq_content"), (Rows{{"500"}}));
    EXPECT_EQ(target->rows("SELECT scode FROM zq_content_sort ORDER BY scode"),
              (Rows{{"1"}, {"2"}, {"900"}}));
    EXPECT_FALSE(forced.emptied());
    // Without it, category 2 goes; category 1 stays above the site's own category.
    target->run("DELETE FROM zq_content WHERE id = 500");
    EXPECT_FALSE(rollback(profile, false, false).emptied());
    EXPECT_EQ(target->rows("SELECT scode FROM zq_content_sort ORDER BY scode"), (Rows{{"1"}, {"900"}}));
    target->run("DELETE FROM zq_content_sort WHERE scode = '900'");
    EXPECT_TRUE(rollback(profile, false, false).emptied());
    EXPECT_EQ(target->value("SELECT count(*) FROM zq_content_sort"), "0");
    EXPECT_EQ(target->value("SELECT count(*) FROM dede2nuvok_map"), "0");
}

TEST_P(RollbackTest, ATargetNoRunWroteHasNothingToUndo) {
    const auto target = make_target(GetParam(), folder, "untouched");
    const SiteProfile profile = sample_profile(site, *target);
    const RollbackResult result = rollback(profile, false, false);
    EXPECT_TRUE(result.emptied()) << result.message;
    // No kinds at all, rather than kinds listed with a count of 0.
    EXPECT_TRUE(result.kinds.empty());
}

INSTANTIATE_TEST_SUITE_P(Targets, RollbackTest, ::testing::Values(TargetKind::sqlite, TargetKind::mysql),
                         [](const auto& info) {
                             return info.param == TargetKind::sqlite ? "sqlite" : "mysql";
                         });

}  // namespace
}  // namespace dede::testing
