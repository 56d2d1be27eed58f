// The run lock names exactly its target: a MySQL database by its whole name,
// a SQLite file by a lock file that is no link of any kind; what another
// program left in a lock file is never printed.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "site_run/site_fixture.h"
#include "site_run/target_profile.h"
#include "sqlite_target/run_lock.h"

namespace dede::testing {
namespace {

using site_profile::TargetKind;
using site_profile::TargetProfile;

TEST(RunLockNames, TwoMysqlDatabasesAlikeInTheirFirstFiftyCharactersHaveLocksOfTheirOwn) {
    const std::string port = test_env("DEDE_TEST_MYSQL_PORT");
    std::string stem = "lock_" + std::to_string(getpid()) + "_";
    stem.resize(56, 'x');
    const std::vector<std::string> names{stem + "_one", stem + "_two"};
    std::vector<RunLockAnswer> locks;
    for (const std::string& name : names) {
        ASSERT_TRUE(mariadb_client(port, "", "CREATE DATABASE " + name));
        TargetProfile target;
        target.kind = TargetKind::mysql;
        target.login = {test_env("DEDE_TEST_MYSQL_HOST"), std::stoi(port), test_env("DEDE_TEST_MYSQL_USER"),
                        test_env("DEDE_TEST_MYSQL_PASSWORD"), name};
        locks.push_back(site_migration::take_run_lock(target));
        EXPECT_TRUE(locks.back().lock) << name << ": " << locks.back().error;
        EXPECT_FALSE(locks.back().busy) << name;
        // The same database is still refused.
        EXPECT_TRUE(site_migration::take_run_lock(target).busy) << name;
    }
    for (const std::string& name : names) mariadb_client(port, "", "DROP DATABASE " + name);
}

class SqliteLockFile : public ::testing::Test {
protected:
    RunFolder folder;
    TargetProfile target() const {
        TargetProfile profile;
        profile.file = folder.path() / "site.db";
        return profile;
    }
    std::filesystem::path lock_file() const { return sqlite_target::run_lock_file(target().file); }
};

TEST_F(SqliteLockFile, ALinkOfAnyKindAtTheLocksNameIsRefusedAndLeftAsItIs) {
    const std::filesystem::path elsewhere = folder.path() / "precious.txt";
    for (const bool hard : {true, false}) {
        SCOPED_TRACE(hard ? "hard link" : "symbolic link");
        std::ofstream(elsewhere) << "keep me\n";
        std::filesystem::remove(lock_file());
        if (hard)
            std::filesystem::create_hard_link(elsewhere, lock_file());
        else
            std::filesystem::create_symlink(elsewhere, lock_file());
        const RunLockAnswer answer = site_migration::take_run_lock(target());
        EXPECT_FALSE(answer.lock);
        EXPECT_FALSE(answer.busy);
        EXPECT_NE(answer.error.find("链接"), std::string::npos) << answer.error;
        EXPECT_EQ(read_text(elsewhere.string()), "keep me\n");
    }
}

TEST_F(SqliteLockFile, WhatAnotherProgramWroteInTheLockFileIsNotPrinted) {
    const RunLockAnswer held = site_migration::take_run_lock(target());
    ASSERT_TRUE(held.lock);
    // A run's own time is told; anything else (here escape sequences that
    // would clear a terminal) is not.
    EXPECT_FALSE(site_migration::take_run_lock(target()).since.empty());
    std::ofstream(lock_file(), std::ios::trunc) << "\x1b[2J\x1b]0;owned\x07\n";
    const RunLockAnswer busy = site_migration::take_run_lock(target());
    EXPECT_TRUE(busy.busy);
    EXPECT_EQ(busy.since, "");
}

TEST_F(SqliteLockFile, ALockFileRemovedOrReplacedIsALostLock) {
    RunLockAnswer held = site_migration::take_run_lock(target());
    ASSERT_TRUE(held.lock);
    EXPECT_EQ(held.lock->lost(), "");
    std::filesystem::remove(lock_file());
    EXPECT_NE(held.lock->lost(), "");
    // A second run now locks a new file of that name; the first still knows it lost.
    const RunLockAnswer second = site_migration::take_run_lock(target());
    EXPECT_TRUE(second.lock);
    EXPECT_NE(held.lock->lost(), "");
    EXPECT_EQ(second.lock->lost(), "");
}

}  // namespace
}  // namespace dede::testing
