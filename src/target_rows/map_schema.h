#pragma once
// The migration map's tables and their upgrade. A map made by an earlier
// version is brought to the current shape one step at a time, each step
// once and in order; a step is one row of the table in map_schema.cpp, and
// one cut short by a kill is taken up again by the next run.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "target_rows/target_writer.h"

namespace dede {

inline constexpr std::string_view kMapTable = "dede2nuvok_map";
// The map's header: the DedeCMS sites its entries came from, by number.
inline constexpr std::string_view kMapSitesTable = "dede2nuvok_sites";
// Where an upgrade that rebuilds the map builds it, before it takes the map's name.
inline constexpr std::string_view kMapUpgradeTable = "dede2nuvok_map_upgrade";
// The column of the fingerprint of the NuvokCMS row as written.
inline constexpr std::string_view kNuvokFingerprint = "nuvok_fingerprint";
// The column of the values a run replaced in a row that was there before it (MapEntry::replaced).
inline constexpr std::string_view kReplacedValues = "replaced";

// Creates the map in its current shape when it is missing, SQLite and MySQL
// alike (a writer's tests make their own map with it).
const std::string& map_table_statement();
// Creates the map's header, the table of its sites, when it is missing.
std::string_view map_sites_statement();

// The statements of an upgrade step that needs the map's own knowledge
// (MigrationMap: the fingerprints' SQL); nothing when the target failed.
using MapStatements = std::function<std::optional<std::vector<std::string>>()>;

// Creates the map's tables when they are missing and upgrades a map made by
// an earlier version; false when the target failed (error() says why).
[[nodiscard]] bool prepare_map(TargetWriter& target, const MapStatements& from_map);

// Whether the map has the column `column` (false also when there is no map).
[[nodiscard]] bool map_has_column(TargetWriter& target, std::string_view column);

}  // namespace dede
