#pragma once
// Date-time values and the texts made of them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dede {

struct DateTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;

    bool operator==(const DateTime&) const = default;
};

// The wall-clock time of the given seconds since 1970-01-01 00:00:00, with no
// time-zone shift; nothing when the year falls outside 100..9999.
[[nodiscard]] std::optional<DateTime> date_time_from_seconds(std::int64_t seconds);

DateTime current_local_time();

// Pictures: yyyy, MM, dd in the date picture; hh, mm, ss in the time picture;
// other characters are copied. An absent picture contributes nothing.
std::string format_date_time(const DateTime& value, std::optional<std::string_view> date_picture,
                             std::optional<std::string_view> time_picture, bool force_24_hour);

// YYYY-MM-DD HH:MM:SS on a 24-hour clock.
std::string standard_time_text(const DateTime& value);

// standard_time_text of the current local time.
std::string current_time_text();

// DedeCMS Unix seconds (read with text_to_int) as standard_time_text, as
// the site showed them: `zone_seconds` east of UTC (its cfg_cli_time).
std::string dede_time_text(std::string_view seconds_text, int zone_seconds);

// A span of seconds to come, rounded up: 45秒, 3分5秒, 2时10分.
std::string duration_text(double seconds);

// 2022年10月25日9时5分3秒, dropping trailing zero fields.
std::string log_time_text(const DateTime& value);

}  // namespace dede
