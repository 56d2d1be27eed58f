// The step 站点设置 on both targets: NuvokCMS's site-settings row shows
// DedeCMS's name, keywords, description, ICP number and copyright as DedeCMS's
// pages showed them; a rollback gives the row back exactly the values it had,
// also after an update, and keeps a row the webmaster changed unless forced;
// a target without the row gets one that a rollback removes.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "common/execution_log.h"
#include "site_run/rollback.h"
#include "site_run/site_fixture.h"
#include "site_run/site_run.h"
#include "site_verify/verification.h"
#include "support/nuvok_shows.h"

namespace dede::testing {
namespace {

using site_migration::RunOutcome;
using site_profile::SiteProfile;
using site_profile::TargetKind;

constexpr const char* kRow = "SELECT title, keywords, description, icp, copyright FROM zq_site";

site_migration::RunResult run(const SiteProfile& profile, bool update = false) {
    static const std::atomic<bool> kNoStop{false};
    ExecutionLog log;
    site_migration::RunSettings settings{profile};
    settings.update = update;
    return site_migration::run_site_migration(settings, kNoStop, {}, log);
}

site_migration::RollbackResult rollback(const SiteProfile& profile, bool force = false) {
    ExecutionLog log;
    return site_migration::rollback_migration({profile, false, force}, log);
}

// The row's values as stored. The MySQL client escapes backslashes in what it
// prints: its values come as hex.
Rows stored_row(const NuvokTarget& target, TargetKind kind) {
    if (kind == TargetKind::sqlite) return target.rows(kRow);
    Rows rows = target.rows(
        "SELECT HEX(title), HEX(keywords), HEX(description), HEX(icp), HEX(copyright) FROM zq_site");
    for (auto& row : rows)
        for (auto& cell : row) {
            std::string value;
            for (std::size_t i = 0; i + 1 < cell.size(); i += 2)
                value += static_cast<char>(std::stoi(cell.substr(i, 2), nullptr, 16));
            cell = value;
        }
    return rows;
}

// The row as a visitor gets it: the text columns as text, the copyright as
// the HTML its page holds (NuvokCMS reads that column's backslashes twice).
Rows shown_row(const NuvokTarget& target, TargetKind kind) {
    Rows rows = stored_row(target, kind);
    for (auto& row : rows)
        for (std::size_t k = 0; k < row.size(); ++k)
            row[k] = k + 1 == row.size() ? nuvok_decoded(nuvok_unescaped(row[k])) : nuvok_shows(row[k]);
    return rows;
}

const Rows kDedeShowed{{"示例公司 & 伙伴", "示例,公司,Toms",
                        "示例公司的网站：新闻、产品与下载 & 路径 C:\\new", "京ICP备12345678号",
                        "Copyright &copy; 2010-2024 示例公司 版权所有<br />目录 C:\\dede &lt;b&gt;"}};

class SiteSettingsTest : public ::testing::TestWithParam<TargetKind> {
protected:
    RunFolder folder;
    DedeSite site;
};

TEST_P(SiteSettingsTest, ShowDedeCmsValuesAndRollbackGivesBackNuvokCmsOwnExactly) {
    const auto target = make_target(GetParam(), folder, "settings");
    SiteProfile profile = sample_profile(site, *target);
    const Rows before = stored_row(*target, GetParam());
    ASSERT_EQ(run(profile).outcome, RunOutcome::completed);
    EXPECT_EQ(shown_row(*target, GetParam()), kDedeShowed);
    EXPECT_EQ(target->value("SELECT count(*) FROM zq_site"), "1");
    const auto verified = site_verify::verify_site(profile);
    EXPECT_TRUE(verified.complete()) << site_verify::verification_summary(verified);
    // Again: nothing to write.
    const auto again = run(profile);
    ASSERT_EQ(again.outcome, RunOutcome::completed);
    const auto step = std::ranges::find(again.steps, "settings", &site_migration::StepProgress::name);
    ASSERT_NE(step, again.steps.end());
    EXPECT_EQ(step->written, 0);
    EXPECT_EQ(step->already_there, 1);

    // DedeCMS's name changes; the update writes it, and the entry keeps what the first run replaced.
    site.run("UPDATE dede_sysconfig SET value = '新名字' WHERE varname = 'cfg_webname'");
    ASSERT_EQ(run(profile, true).outcome, RunOutcome::completed);
    EXPECT_EQ(nuvok_shows(target->value("SELECT title FROM zq_site")), "新名字");
    const auto undone = rollback(profile);
    EXPECT_TRUE(undone.emptied()) << undone.message;
    EXPECT_EQ(stored_row(*target, GetParam()), before);
    EXPECT_NE(site_migration::rollback_summary(undone, false).find("站点设置：恢复为迁移前的值 1 条"),
              std::string::npos)
        << site_migration::rollback_summary(undone, false);

    // Left out of the parts, the row stays NuvokCMS's.
    std::erase(profile.options.parts, step_kinds::Part::settings);
    ASSERT_EQ(run(profile).outcome, RunOutcome::completed);
    EXPECT_EQ(stored_row(*target, GetParam()), before);
}

TEST_P(SiteSettingsTest, ARowTheWebmasterChangedIsNamedAndKeptUnlessForced) {
    const auto target = make_target(GetParam(), folder, "edited");
    const SiteProfile profile = sample_profile(site, *target);
    const Rows before = stored_row(*target, GetParam());
    ASSERT_EQ(run(profile).outcome, RunOutcome::completed);
    target->run("UPDATE zq_site SET title = '站长改过的名字'");
    const auto verified = site_verify::verify_site(profile);
    ASSERT_EQ(verified.count(site_verify::MissingReason::changed_in_nuvok), 1);
    EXPECT_EQ(verified.missing.back().detail, "网站名称");

    EXPECT_FALSE(rollback(profile).emptied());
    EXPECT_EQ(target->value("SELECT title FROM zq_site"), "站长改过的名字");
    EXPECT_TRUE(rollback(profile, true).emptied());
    EXPECT_EQ(stored_row(*target, GetParam()), before);
}

TEST_P(SiteSettingsTest, ATargetWithoutTheRowGetsOneThatRollbackRemoves) {
    const auto target = make_target(GetParam(), folder, "no_row");
    const SiteProfile profile = sample_profile(site, *target);
    target->run("DELETE FROM zq_site");
    ASSERT_EQ(run(profile).outcome, RunOutcome::completed);
    EXPECT_EQ(shown_row(*target, GetParam()), kDedeShowed);
    EXPECT_EQ(target->rows("SELECT acode, theme FROM zq_site"), (Rows{{"cn", "default"}}));
    EXPECT_TRUE(rollback(profile).emptied());
    EXPECT_EQ(target->value("SELECT count(*) FROM zq_site"), "0");
}

INSTANTIATE_TEST_SUITE_P(Targets, SiteSettingsTest, ::testing::Values(TargetKind::sqlite, TargetKind::mysql),
                         [](const auto& info) {
                             return info.param == TargetKind::sqlite ? "sqlite" : "mysql";
                         });

}  // namespace
}  // namespace dede::testing
