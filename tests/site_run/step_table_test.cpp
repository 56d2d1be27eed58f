// A step added through the step table alone: a toy step that writes friend
// links of a map kind of its own is run, verified and rolled back with no
// other change, on both targets.

#include "site_run/step_table.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <stdexcept>
#include <thread>

#include "common/execution_log.h"
#include "site_run/rollback.h"
#include "site_run/site_fixture.h"
#include "site_run/site_run.h"
#include "site_run/step_tracker.h"
#include "site_verify/verification.h"

namespace dede::testing {
namespace {

using site_migration::RunOutcome;
using site_migration::StepHelpers;
using site_migration::StepKind;
using site_profile::TargetKind;

// These names pair by position with the ten values of the row built in toy_step, so acode takes
// "cn", gid takes "1" and sorting takes "255". A column added or moved here needs its value added
// or moved there as well.
constexpr std::array<std::string_view, 10> kLinkColumns{
    "acode",   "gid",         "name",        "link",        "logo",
    "sorting", "create_user", "update_user", "create_time", "update_time"};
// Serves as the step's count, as its loop bound and as the expected written, listed and removed
// numbers. The SQL checks spell the same number as the text "3", so a change here must reach those
// too.
constexpr int kToyRows = 3;

// Three friend links, each with its entry of the kind "toy".
StepKind toy_step() {
    // The name "toy" has to match the kind given to map_entry below and the kind in the test's
    // query on the map. The label is what the run, the verification and the rollback each report
    // back.
    return {.facts = {.name = "toy",
                      .label = "玩具",
                      .mapped = true,
                      .table = "zq_link",
                      .source_table = "flink",
                      .removal_rank = 0,
                      .items = true,
                      .verified_label = "玩具"},
            .steps = [](StepHelpers& helpers, const StepKind&) {
                // The stream lambda keeps a reference to helpers, so the step may not be used
                // after the object the run passed in is gone.
                site_migration::Step step{
                    .count = [] { return std::optional<std::int64_t>(kToyRows); },
                    .stream =
                        [&helpers](site_migration::StepTracker& tracker) {
                            // The id doubles as the number in the texts: id 2 gives the name "玩具
                            // 2" and the map value "toy2". The shared start of the names is what
                            // the LIKE '玩具%' counts rely on.
                            for (int id = 1; id <= kToyRows; ++id) {
                                const std::string n = std::to_string(id);
                                InsertRow row{
                                    "zq_link",
                                    kLinkColumns,
                                    {"cn", "1", "玩具 " + n, "http://toy.example/" + n, "", "255", "admin",
                                     "admin", "2024-01-01 00:00:00", "2024-01-01 00:00:00"}};
                                // A false from write ends the stream at once with false, and the
                                // links after it are not tried.
                                if (!helpers.write(tracker, {row, n, helpers.map_entry("toy", id, "toy" + n)},
                                                   RowKind::link, "玩具：" + n, id))
                                    return false;
                            }
                            return true;
                        }};
                return std::vector<site_migration::Step>{step};
            }};
}

// GoogleTest builds a new fixture for each target kind, so the two variants share neither folder
// nor site object. The folder is declared first and is therefore destroyed after the site.
class StepTableTest : public ::testing::TestWithParam<TargetKind> {
protected:
    RunFolder folder;
    DedeSite site;
};

// Run, verification and rollback work on one target in this order, and each checks the rows the
// stage before it left. The last two learn of the toy step only through the facts handed to them.
TEST_P(StepTableTest, AToyStepAddedThroughTheTableAloneIsRunVerifiedAndRolledBack) {
    const auto target = make_target(GetParam(), folder, "toy");
    site_profile::SiteProfile profile = sample_profile(site, *target);
    profile.options.parts = {};  // the toy step alone, which no part asks for
    // This is a copy, so adding the toy step leaves the standard table as it is for the other
    // tests.
    std::vector<StepKind> kinds = site_migration::standard_step_kinds();
    kinds.push_back(toy_step());
    // Taken after push_back, because facts gathered earlier would lack the toy step.
    const std::vector<step_kinds::StepFacts> facts = site_migration::facts_of(kinds);

    site_migration::RunSettings settings{profile, true, false};
    // Only a pointer is stored, so kinds has to outlive the run.
    settings.steps = &kinds;
    static const std::atomic<bool> kNoStop{false};
    ExecutionLog log;
    const site_migration::RunResult run = site_migration::run_site_migration(settings, kNoStop, {}, log);
    ASSERT_EQ(run.outcome, RunOutcome::completed) << run.message;
    // With no parts chosen, the standard steps report nothing and the toy step stands at index 0.
    // The assertion also guards the indexing that follows.
    ASSERT_EQ(run.steps.size(), 1u);
    EXPECT_EQ(run.steps[0].name, "toy");
    EXPECT_EQ(run.steps[0].label, "玩具");
    EXPECT_EQ(run.steps[0].written, kToyRows);
    EXPECT_EQ(target->value("SELECT count(*) FROM zq_link WHERE name LIKE '玩具%'"), "3");
    // Each entry took the fingerprint of its row in the toy's own table.
    EXPECT_EQ(
        target->value("SELECT count(*) FROM dede2nuvok_map WHERE kind = 'toy' AND nuvok_fingerprint <> ''"),
        "3");

    const site_verify::Verification verification = site_verify::verify_site(profile, &run, facts);
    ASSERT_TRUE(verification.error.empty()) << verification.error;
    ASSERT_EQ(verification.others.size(), 1u);
    EXPECT_EQ(verification.others[0].label, "玩具");
    EXPECT_EQ(verification.others[0].listed, kToyRows);
    EXPECT_EQ(verification.others[0].in_target, kToyRows);

    site_migration::RollbackSettings undo{profile, false, false};
    // The rollback has its own settings object and does not inherit the steps of the run, so the
    // same facts are set again.
    undo.steps = facts;
    const site_migration::RollbackResult undone = site_migration::rollback_migration(undo, log);
    ASSERT_TRUE(undone.emptied()) << undone.message;
    ASSERT_EQ(undone.kinds.size(), 1u);
    EXPECT_EQ(undone.kinds[0].label, "玩具");
    EXPECT_EQ(undone.kinds[0].removed, kToyRows);
    EXPECT_EQ(undone.kinds[0].kept, 0);
    EXPECT_EQ(target->value("SELECT count(*) FROM zq_link WHERE name LIKE '玩具%'"), "0");
}

// An exception nothing expected, thrown in the middle of a run, ends the run
// with its words and a report, not the program; the steps before it count.
TEST(RunBoundary, AnUnexpectedExceptionEndsTheRunWithItsMessageAndReport) {
    RunFolder folder;
    DedeSite site;
    const auto target = make_target(TargetKind::sqlite, folder, "thrown");
    site_profile::SiteProfile profile = sample_profile(site, *target);
    // One real step comes before the failing one, so the test can see that finished work is still
    // counted after the exception.
    profile.options.parts = {step_kinds::Part::categories};
    std::vector<StepKind> kinds = site_migration::standard_step_kinds();
    // Appended at the end of the table, so the categories are done by the time it throws.
    kinds.push_back(
        {.facts = {.name = "thrower", .label = "抛出"}, .steps = [](StepHelpers&, const StepKind&) {
             return std::vector<site_migration::Step>{{.count = [] { return std::optional<std::int64_t>(1); },
                                                       .stream = [](site_migration::StepTracker&) -> bool {
                                                           // The bool return type must be written out: a body
                                                           // that only throws would otherwise be deduced as
                                                           // void, which does not fit a stream that returns
                                                           // bool.
                                                           throw std::runtime_error("toy failure");
                                                       }}};
         }});
    site_migration::RunSettings settings{profile, true, false};
    settings.steps = &kinds;
    static const std::atomic<bool> kNoStop{false};
    ExecutionLog log;
    const site_migration::RunResult run = site_migration::run_site_migration(settings, kNoStop, {}, log);
    // The exception has to be caught inside run_site_migration and turned into an outcome, with
    // its text carried in the message.
    EXPECT_EQ(run.outcome, RunOutcome::stopped);
    EXPECT_NE(run.message.find("toy failure"), std::string::npos) << run.message;
    // Only the finished categories step is listed; the step that threw has no entry.
    ASSERT_EQ(run.steps.size(), 1u);
    EXPECT_EQ(run.steps[0].name, "categories");
    EXPECT_GT(run.steps[0].written, 0);
    EXPECT_FALSE(run.ended.empty());

    const site_verify::Verification verification = site_verify::verify_site(profile, &run);
    // The run's message passes through the verification into the page, which is why the same words
    // are looked for in the HTML below.
    EXPECT_EQ(verification.stopped, run.message);
    std::string error;
    const auto page = site_verify::write_verification_report(profile, verification, folder.path(), error);
    ASSERT_FALSE(page.empty()) << error;
    EXPECT_NE(read_text(page.string()).find("toy failure"), std::string::npos);
}

// The standard table runs in the order of the step facts, which the profile,
// the page and the map read.
TEST(StepTable, FollowsTheStepFactsInRunOrder) {
    const auto& kinds = site_migration::standard_step_kinds();
    const auto facts = step_kinds::standard_steps();
    // The facts may hold more entries than the table, so only the leading ones are compared. This
    // bound also keeps facts[k] in range.
    ASSERT_LE(kinds.size(), facts.size());
    for (std::size_t k = 0; k < kinds.size(); ++k) EXPECT_EQ(kinds[k].facts.name, facts[k].name) << k;
}

INSTANTIATE_TEST_SUITE_P(Targets, StepTableTest, ::testing::Values(TargetKind::sqlite, TargetKind::mysql),
                         [](const auto& info) {
                             return info.param == TargetKind::sqlite ? "sqlite" : "mysql";
                         });

// A slow step after fast ones: the whole run's time left is never shorter
// than the step's own.
TEST(StepTracker, TheWholeRunsTimeLeftIsNeverBelowTheSteps) {
    site_migration::Progress last;
    const site_migration::ProgressCallback keep = [&last](const site_migration::Progress& progress) {
        last = progress;
    };
    site_migration::StepProgress urls;
    urls.name = "urls";
    urls.total = 1000;
    const site_migration::RunShare run{5000, 0, std::chrono::steady_clock::now() - std::chrono::seconds(1)};
    site_migration::StepTracker tracker(keep, 9, 10, urls, run);
    // The pause makes the first row take at least 0.2 seconds. At that pace the other 999 of 1000
    // rows need about 200 seconds, far above the 10 checked below.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    tracker.add_written();
    // Without this the next comparison could pass on two zeros, for instance if the callback had
    // delivered no estimate.
    ASSERT_GT(last.step.seconds_left, 10);
    EXPECT_GE(last.run_seconds_left, last.step.seconds_left);
}

}  // namespace
}  // namespace dede::testing
