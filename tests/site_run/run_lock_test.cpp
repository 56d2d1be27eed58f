// One run per target: a second run while the first writes is refused before
// it writes and says since when; a run that dies leaves no lock behind; a
// run whose lock is taken from it stops before its next batch. On both
// targets.

#include "sqlite_target/run_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "common/execution_log.h"
#include "site_run/rollback.h"
#include "site_run/site_fixture.h"
#include "site_run/site_run.h"
#include "site_run/target_profile.h"

namespace dede::testing {
namespace {

using site_migration::RunOutcome;
using site_migration::RunReason;
using site_migration::RunResult;
using site_profile::SiteProfile;
using site_profile::TargetKind;

const std::atomic<bool> kNoStop{false};

// One row per entry and one entry per row, in each of NuvokCMS's tables.
void expect_nothing_doubled(const NuvokTarget& target) {
    for (const char* table : {"zq_content", "zq_link", "zq_content_sort"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(
            target.value(std::string("SELECT count(*) FROM ") + table),
            target.value(
                std::string("SELECT count(*) FROM dede2nuvok_map m JOIN ") + table +
                " t ON t.id = m.nuvok_id WHERE m.kind " +
                (std::string(table) == "zq_content"
                     ? "NOT IN ('category', 'link', 'settings', 'extfield', 'field-values', 'mytag', 'myad')"
                 : std::string(table) == "zq_link" ? "= 'link'"
                                                   : "= 'category'")));
    }
    EXPECT_EQ(target.value("SELECT count(*) FROM zq_link"), "3");
}

class RunLockTest : public ::testing::TestWithParam<TargetKind> {
protected:
    RunFolder folder;
    DedeSite site;
};

TEST_P(RunLockTest, ASecondRunWhileTheFirstWritesIsRefusedAndNothingIsDoubled) {
    const auto target = make_target(GetParam(), folder, "two_runs");
    const SiteProfile profile = sample_profile(site, *target);
    // The second run starts while the first is in its articles step.
    std::optional<RunResult> second;
    std::optional<site_migration::RollbackResult> second_rollback;
    const site_migration::ProgressCallback start_second = [&](const site_migration::Progress& progress) {
        if (second || progress.step.name != "articles") return;
        ExecutionLog log;
        second = site_migration::run_site_migration({profile, false, false}, kNoStop, {}, log);
        second_rollback = site_migration::rollback_migration({profile, false, false}, log);
    };
    ExecutionLog log;
    const RunResult first =
        site_migration::run_site_migration({profile, true, false}, kNoStop, start_second, log);
    ASSERT_EQ(first.outcome, RunOutcome::completed) << first.message;
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->outcome, RunOutcome::refused);
    EXPECT_EQ(second->reason, RunReason::target_busy);
    EXPECT_NE(second->message.find("另一个迁移正在写入"), std::string::npos) << second->message;
    EXPECT_NE(second->message.find("自 20"), std::string::npos) << second->message;
    EXPECT_TRUE(second->steps.empty());
    EXPECT_TRUE(second_rollback->refused);

    expect_nothing_doubled(*target);
    // The lock ended with the first run: a third runs.
    EXPECT_EQ(site_migration::run_site_migration({profile, false, false}, kNoStop, {}, log).outcome,
              RunOutcome::completed);
}

TEST_P(RunLockTest, ARunWhoseLockIsLostStopsBeforeItsNextBatchAndASecondRunDoublesNothing) {
    const auto target = make_target(GetParam(), folder, "lost_lock");
    const SiteProfile profile = sample_profile(site, *target);
    // As the links step starts, the lock is taken from the run (its
    // connection ended on the server, its file removed), and a second run
    // writes the whole site at once.
    std::optional<RunResult> second;
    const site_migration::ProgressCallback lose_lock = [&](const site_migration::Progress& progress) {
        if (second || progress.step.name != "links") return;
        if (GetParam() == TargetKind::mysql) {
            const std::string holder =
                target->value("SELECT IS_USED_LOCK(CONCAT('dede2nuvok:', LEFT(SHA2(DATABASE(), 256), 52)))");
            ASSERT_NE(holder, "NULL");
            target->run("KILL " + holder);
        } else {
            std::filesystem::remove(sqlite_target::run_lock_file(profile.target.file));
        }
        ExecutionLog log;
        for (int attempt = 0; attempt < 100 && (!second || second->reason == RunReason::target_busy);
             ++attempt) {
            if (second) usleep(50000);  // the server learns of the killed connection as it comes
            second = site_migration::run_site_migration({profile, false, false}, kNoStop, {}, log);
        }
    };
    ExecutionLog log;
    const RunResult first =
        site_migration::run_site_migration({profile, false, false}, kNoStop, lose_lock, log);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->outcome, RunOutcome::completed) << second->message;
    EXPECT_EQ(first.outcome, RunOutcome::stopped);
    EXPECT_EQ(first.reason, RunReason::lock_lost) << first.message;
    EXPECT_NE(first.message.find("锁已丢失"), std::string::npos) << first.message;
    EXPECT_NE(first.message.find("迁移已停止"), std::string::npos) << first.message;
    expect_nothing_doubled(*target);
    // The site is whole: a third run finds everything there.
    const RunResult third = site_migration::run_site_migration({profile, false, false}, kNoStop, {}, log);
    EXPECT_EQ(third.outcome, RunOutcome::completed) << third.message;
    EXPECT_EQ(third.items_written(), 0);
    expect_nothing_doubled(*target);
}

TEST_P(RunLockTest, ARunThatDiesLeavesNoLockBehind) {
    const auto target = make_target(GetParam(), folder, "dead_run");
    const SiteProfile profile = sample_profile(site, *target);
    int ready[2];
    // The pipe carries one byte from the child, telling the parent whether the lock was taken.
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        // The lock lives in this local variable, so the child holds it until the process ends.
        const auto lock = site_migration::take_run_lock(profile.target);
        const char held = lock.lock ? '1' : '0';
        // Leaves through _exit, as does the line after the pause, so the child does not run the
        // destructors and exit handlers of the fixture it copied from the parent.
        if (write(ready[1], &held, 1) != 1) _exit(1);
        pause();
        _exit(0);
    }
    char held = 0;
    // Blocks until the child has tried for the lock; without this wait the parent could take it
    // first.
    ASSERT_EQ(read(ready[0], &held, 1), 1);
    EXPECT_EQ(held, '1');
    const auto busy = site_migration::take_run_lock(profile.target);
    EXPECT_TRUE(busy.busy);
    EXPECT_FALSE(busy.lock);
    // SIGKILL cannot be caught, so no destructor in the child releases the lock; that is left to
    // the kernel or the database server.
    kill(child, SIGKILL);
    // Waits until the child is really gone, and reaps it, before the lock is tried again.
    waitpid(child, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    // The server learns of the closed connection as it comes; the kernel at once.
    RunLockAnswer after;
    // Tries up to 100 times with 50 ms between, about five seconds in all, and ends at the first
    // success.
    for (int attempt = 0; attempt < 100 && !after.lock; ++attempt) {
        after = site_migration::take_run_lock(profile.target);
        if (!after.lock) usleep(50000);
    }
    EXPECT_TRUE(after.lock);
}

INSTANTIATE_TEST_SUITE_P(Targets, RunLockTest, ::testing::Values(TargetKind::sqlite, TargetKind::mysql),
                         [](const auto& info) {
                             return info.param == TargetKind::sqlite ? "sqlite" : "mysql";
                         });

}  // namespace
}  // namespace dede::testing
