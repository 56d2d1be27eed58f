/*
 * Checks that the source and MySQL target login settings both follow a ShortTimeout while it
 * lives, here 7 seconds, and that the default kIoTimeoutSeconds applies to the source before it
 * and to the target after it.
 */
#include "site_run/target_profile.h"

#include <gtest/gtest.h>

#include "support/short_timeout.h"

using namespace dede::site_profile;

namespace dede::site_migration {
namespace {

TEST(TargetProfile, BothLoginsTakeTheTimeoutOfTheEnvironmentAsTheWindowsDo) {
    TargetProfile target;
    target.kind = TargetKind::mysql;
    SourceProfile source;
    EXPECT_EQ(source_settings(source).io_timeout_seconds, kIoTimeoutSeconds);
    {
        const testing::ShortTimeout timeout(7);
        EXPECT_EQ(source_settings(source).io_timeout_seconds, 7u);
        EXPECT_EQ(mysql_target_settings(target).io_timeout_seconds, 7u);
    }
    EXPECT_EQ(mysql_target_settings(target).io_timeout_seconds, kIoTimeoutSeconds);
}

}  // namespace
}  // namespace dede::site_migration
