/*
 * Turns second counts into calendar fields and calendar fields into text. Seconds are split into
 * whole days and the rest of a day, the days go through integer calendar arithmetic, and the
 * fields are range-checked before they are handed out. The formatter checks its fields again,
 * because a DateTime can be filled in freely, and answers bad ones with an empty text; the
 * standard, current and site time texts are built on it. The log and duration texts are put
 * together separately, without that check.
 */
#include "common/time_text.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "common/platform.h"
#include "common/text.h"

namespace dede {
namespace {

// Days since 1970-01-01 to a civil date (proleptic Gregorian calendar).
void civil_from_days(std::int64_t days, int& year, int& month, int& day) {
    // Moves day zero to 0000-03-01. Years counted from March have the leap day at their end, which
    // keeps the month arithmetic regular.
    days += 719468;
    // 146097 is the number of days in 400 years. Division truncates towards zero, so negative days
    // are shifted first to round down: -1 belongs to era -1.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto doe = static_cast<unsigned>(days - era * 146097);
    // Takes the leap days out before dividing by 365. For 1970-01-01 doe is 135080, which gives
    // yoe 369, y 1969 and doy 306.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0, and five of them in a row span 153 days. Day 306 gives mp 10
    // and day 1, so January 1.
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February close the March-based year, so their calendar year is one higher: 1969
    // becomes 1970.
    year = static_cast<int>(y + (month <= 2 ? 1 : 0));
}

bool is_valid(const DateTime& v) {
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month has to be tested before it indexes the table. The year plays no part in the day
    // limit: February passes with 29 days.
    return v.year >= 100 && v.year <= 9999 && v.month >= 1 && v.month <= 12 && v.day >= 1 &&
           v.day <= kDays[v.month - 1] && v.hour >= 0 && v.hour < 24 && v.minute >= 0 && v.minute < 60 &&
           v.second >= 0 && v.second < 60;
}

std::string two_digits(int value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d", value);
    return buffer;
}

// Expands the picture letters; `letters` maps a doubled letter run to a value.
template <typename Lookup>
std::string expand_picture(std::string_view picture, Lookup lookup) {
    std::string out;
    for (std::size_t pos = 0; pos < picture.size();) {
        // A length of zero means that no picture letters start here; one character is then copied,
        // so the loop moves on either way.
        if (auto token = lookup(picture.substr(pos)); token.second > 0) {
            out += token.first;
            pos += token.second;
        } else {
            out += picture[pos++];
        }
    }
    return out;
}

// Limit in bytes for the expanded date or time part; a longer part is dropped whole, not cut.
constexpr std::size_t kMaxPartLength = 49;

}  // namespace

std::optional<DateTime> date_time_from_seconds(std::int64_t seconds) {
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    // Division truncates towards zero, so times before 1970 borrow a day: -1 becomes day -1 with
    // 86399 seconds, 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    DateTime value;
    civil_from_days(days, value.year, value.month, value.day);
    value.hour = static_cast<int>(rest / 3600);
    value.minute = static_cast<int>(rest / 60 % 60);
    value.second = static_cast<int>(rest % 60);
    if (!is_valid(value)) return std::nullopt;
    return value;
}

DateTime current_local_time() {
    const std::time_t now = std::time(nullptr);
    const std::tm local = platform::local_time(now);
    // tm_year counts from 1900 and tm_mon from 0.
    return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                    local.tm_hour,        local.tm_min,     local.tm_sec};
}

std::string format_date_time(const DateTime& value, std::optional<std::string_view> date_picture,
                             std::optional<std::string_view> time_picture, bool force_24_hour) {
    if (!date_picture && !time_picture) return {};
    if (!is_valid(value)) return {};

    std::string date_part;
    // A picture shorter than three bytes contributes nothing, so dd alone gives an empty part.
    if (date_picture && date_picture->size() >= 3) {
        date_part = expand_picture(*date_picture, [&](std::string_view rest) {
            if (rest.starts_with("yyyy")) {
                char buffer[16];
                std::snprintf(buffer, sizeof buffer, "%04d", value.year);
                return std::pair<std::string, std::size_t>{buffer, 4};
            }
            // Case matters: MM is the month here, while mm is known only to the time picture and
            // would be copied as it stands.
            if (rest.starts_with("MM"))
                return std::pair<std::string, std::size_t>{two_digits(value.month), 2};
            if (rest.starts_with("dd")) return std::pair<std::string, std::size_t>{two_digits(value.day), 2};
            return std::pair<std::string, std::size_t>{{}, 0};
        });
        if (date_part.size() > kMaxPartLength) date_part.clear();
    }

    std::string time_part;
    if (time_picture && time_picture->size() >= 3) {
        // On the 12-hour clock 0 and 12 both show as 12, and 13 shows as 01.
        const int hour = force_24_hour ? value.hour : (value.hour % 12 == 0 ? 12 : value.hour % 12);
        time_part = expand_picture(*time_picture, [&](std::string_view rest) {
            if (rest.starts_with("hh")) return std::pair<std::string, std::size_t>{two_digits(hour), 2};
            if (rest.starts_with("mm"))
                return std::pair<std::string, std::size_t>{two_digits(value.minute), 2};
            if (rest.starts_with("ss"))
                return std::pair<std::string, std::size_t>{two_digits(value.second), 2};
            return std::pair<std::string, std::size_t>{{}, 0};
        });
        if (time_part.size() > kMaxPartLength) time_part.clear();
    }
    return date_part + time_part;
}

std::string standard_time_text(const DateTime& value) {
    // The blank that ends the date picture separates the two parts, which are joined with nothing
    // between them.
    return format_date_time(value, "yyyy-MM-dd ", "hh:mm:ss", true);
}

std::string current_time_text() { return standard_time_text(current_local_time()); }

std::string dede_time_text(std::string_view seconds_text, int zone_seconds) {
    // Added in 64 bits, so a zone shift cannot overflow a time near the 32-bit limits.
    const auto value =
        date_time_from_seconds(static_cast<std::int64_t>(text_to_int(seconds_text)) + zone_seconds);
    return value ? standard_time_text(*value) : std::string{};
}

std::string duration_text(double seconds) {
    // Rounded up before the unit is chosen, so 59.2 seconds read as 1分0秒. From an hour on the
    // seconds are dropped: 3725 gives 1时2分.
    const auto whole = static_cast<long long>(std::ceil(seconds));
    if (whole < 60) return std::to_string(whole) + "秒";
    if (whole < 3600) return std::to_string(whole / 60) + "分" + std::to_string(whole % 60) + "秒";
    return std::to_string(whole / 3600) + "时" + std::to_string(whole % 3600 / 60) + "分";
}

std::string log_time_text(const DateTime& value) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%d年%d月%d日", value.year, value.month, value.day);
    std::string text = buffer;
    // The smallest field that is not zero decides how far the text goes, and zeros above it stay:
    // 9:00:05 gives 9时0分5秒, while midnight gives the date alone.
    if (value.second != 0) {
        std::snprintf(buffer, sizeof buffer, "%d时%d分%d秒", value.hour, value.minute, value.second);
        text += buffer;
    } else if (value.minute != 0) {
        std::snprintf(buffer, sizeof buffer, "%d时%d分", value.hour, value.minute);
        text += buffer;
    } else if (value.hour != 0) {
        std::snprintf(buffer, sizeof buffer, "%d时", value.hour);
        text += buffer;
    }
    return text;
}

}  // namespace dede
