#pragma once
// The DedeCMS site's time zone: DedeCMS stores true Unix times and shows
// them with the offset of cfg_cli_time in its sysconfig (hours east of UTC).
// An operation reads it once when it starts, into its SourceSettings, and
// every time text it makes of a DedeCMS time uses it.

#include <string_view>

namespace dede {

class SourceConnection;
struct SourceSettings;

// DedeCMS's default (8 hours, China), and what a site without the setting
// (or without a readable sysconfig) shows; in seconds east of UTC.
inline constexpr int kDefaultZoneSeconds = 8 * 3600;

// The zone of the site on `connection`, read with the table prefix.
int read_zone_seconds(SourceConnection& connection, std::string_view table_prefix);

}  // namespace dede
