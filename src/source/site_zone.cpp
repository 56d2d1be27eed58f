/*
 * Reads the site's hour offset from its sysconfig table and returns it in seconds; a refused
 * prefix, a failed query, a missing row, or a value that does not parse or lies outside -12 to 14
 * gives the default.
 */
#include "source/site_zone.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string>

#include "common/text.h"
#include "source/source_connection.h"
#include "source/sql_inputs.h"

namespace dede {

int read_zone_seconds(SourceConnection& connection, std::string_view table_prefix) {
    if (!is_sql_name(table_prefix)) return kDefaultZoneSeconds;
    if (!connection.run_query("SELECT value FROM " + std::string(table_prefix) +
                              "sysconfig WHERE varname = 'cfg_cli_time'"))
        return kDefaultZoneSeconds;
    std::optional<ResultSet> result = connection.store_result();
    if (!result || !result->first_row()) return kDefaultZoneSeconds;
    // A number of hours, kept as text; DedeCMS shows a fraction too (5.5: +5:30).
    std::string value = fold_full_width(result->field_text("value"));
    while (!value.empty() && value.back() == ' ') value.pop_back();
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    // std::from_chars accepts a minus sign but no plus, so "+8" would otherwise fall back to the
    // default.
    if (!value.empty() && value.front() == '+') value.erase(0, 1);
    double hours = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), hours);
    // The end check refuses trailing text: "8h" parses as 8 but stops before the h.
    if (error != std::errc() || end != value.data() + value.size() || hours < -12 || hours > 14)
        return kDefaultZoneSeconds;
    // 5.5 gives 19800 and -3.5 gives -12600.
    return static_cast<int>(std::lround(hours * 3600));
}

}  // namespace dede
