/*
 * Fixes the exact text for dates and times, each result compared with a literal. Stored Unix
 * seconds are shifted by a zone offset before they are split into fields, while the other
 * formatters take fields that are already split. Values that cannot be read or do not exist have a
 * defined result too, so no case expects an error.
 */
#include "common/time_text.h"

#include <gtest/gtest.h>

namespace dede {
namespace {

TEST(DedeTimeText, UnixSecondsAsTheSiteShowedThemInItsZone) {
    const struct {
        // Empty or non-numeric text counts as 0, so "" at 8 hours east gives 08:00:00 on the first
        // day.
        const char* seconds;
        // Seconds east of UTC, negative to the west: 06:05:56 UTC less 18000 seconds gives
        // 01:05:56.
        int zone_seconds;
        const char* expected;
    } cases[] = {
        {"61", 0, "1970-01-01 00:01:01"},
        {"-1", 0, "1969-12-31 23:59:59"},
        {"", 0, "1970-01-01 00:00:00"},
        {"abc", 0, "1970-01-01 00:00:00"},
        {"1666688703", 0, "2022-10-25 09:05:03"},
        {"951782400", 0, "2000-02-29 00:00:00"},
        {"２", 0, "1970-01-01 00:00:02"},
        // A real site's article, shown at 8 hours east: the day moves too.
        {"1319645586", 8 * 3600, "2011-10-27 00:13:06"},
        {"1319645586", 0, "2011-10-26 16:13:06"},
        {"1270620356", 8 * 3600, "2010-04-07 14:05:56"},
        {"1270620356", -5 * 3600, "2010-04-07 01:05:56"},
        {"1270620356", 19800, "2010-04-07 11:35:56"},  // 5.5 hours
        {"", 8 * 3600, "1970-01-01 08:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dede_time_text(c.seconds, c.zone_seconds), c.expected)
            << c.seconds << " " << c.zone_seconds;
}

TEST(StandardTimeText, TwentyFourHourClock) {
    EXPECT_EQ(standard_time_text({2021, 3, 5, 14, 7, 9}), "2021-03-05 14:07:09");
    EXPECT_EQ(standard_time_text({2021, 3, 5, 13, 0, 0}), "2021-03-05 13:00:00");
    EXPECT_EQ(standard_time_text({2021, 3, 5, 0, 0, 0}), "2021-03-05 00:00:00");
}

TEST(FormatDateTime, PicturesAndInvalidValues) {
    EXPECT_EQ(format_date_time({2021, 3, 5, 13, 4, 5}, std::nullopt, std::nullopt, true), "");
    EXPECT_EQ(format_date_time({2021, 3, 5, 13, 4, 5}, "yyyy年MM月", std::nullopt, true), "2021年03月");
    // With false, hh counts on the 12-hour clock, so 13 becomes 01.
    EXPECT_EQ(format_date_time({2021, 3, 5, 13, 4, 5}, std::nullopt, "hh:mm", false), "01:04");
    // When both pictures are given, only the time picture is used.
    EXPECT_EQ(format_date_time({2021, 3, 5, 13, 4, 5}, "yy", "hh:mm", true), "13:04");
    // 30 February gives empty text instead of rolling over into March.
    EXPECT_EQ(format_date_time({2021, 2, 30, 0, 0, 0}, "yyyy-MM-dd", std::nullopt, true), "");
}

// Zeros go only from the end: 9:00:07 keeps its 0分 because seconds follow, and midnight loses even
// the hour.
TEST(LogTimeText, DropsTrailingZeroFields) {
    EXPECT_EQ(log_time_text({2022, 10, 25, 9, 5, 3}), "2022年10月25日9时5分3秒");
    EXPECT_EQ(log_time_text({2022, 10, 25, 9, 5, 0}), "2022年10月25日9时5分");
    EXPECT_EQ(log_time_text({2022, 10, 25, 9, 0, 7}), "2022年10月25日9时0分7秒");
    EXPECT_EQ(log_time_text({2022, 10, 25, 9, 0, 0}), "2022年10月25日9时");
    EXPECT_EQ(log_time_text({2022, 10, 25, 0, 0, 0}), "2022年10月25日");
    EXPECT_EQ(log_time_text({2022, 10, 25, 23, 0, 0}), "2022年10月25日23时");
}

}  // namespace
}  // namespace dede
