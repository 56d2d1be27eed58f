#include "target_rows/map_schema.h"

#include <optional>
#include <string>
#include <vector>

namespace dede {

namespace {

// The map's columns and key as they are now: a new map is made so, and so
// is the map that the upgrade to site numbers rebuilds. MySQL runs what the
// last comment holds and SQLite skips it: the map is MyISAM like NuvokCMS's
// own tables. Its entries follow their rows anyway, and a transactional
// table would flush its log for every entry.
std::string map_shaped(std::string_view head, std::string_view table) {
    return std::string(head) + std::string(table) +
           " (site INT NOT NULL DEFAULT 0, kind VARCHAR(64) NOT NULL, dede_id BIGINT NOT NULL, "
           "nuvok_id BIGINT NOT NULL, fingerprint VARCHAR(16) NOT NULL, run_number INT NOT NULL, "
           "run_time VARCHAR(19) NOT NULL, nuvok_fingerprint VARCHAR(32) NOT NULL DEFAULT '', "
           "checked_columns INT NOT NULL DEFAULT 2, replaced TEXT, PRIMARY KEY (site, kind, dede_id)) "
           "/*! ENGINE=MyISAM */";
}

const std::string kCreateStatement = map_shaped("CREATE TABLE IF NOT EXISTS ", kMapTable);
constexpr std::string_view kCreateSites =
    "CREATE TABLE IF NOT EXISTS dede2nuvok_sites (site INT NOT NULL PRIMARY KEY, name VARCHAR(1000) NOT "
    "NULL) "
    "/*! ENGINE=MyISAM */";
// The run's later rewrites find a row's entry by its NuvokCMS id. Without it
// the run still works, only slower: its failure (it is there already) stops nothing.
constexpr std::string_view kNuvokIdIndex =
    "CREATE INDEX dede2nuvok_map_nuvok_id ON dede2nuvok_map (nuvok_id)";

// The steps, oldest first. Each names the column a map has once it ran;
// `from_map` steps run the map's own statements (map_schema.h) before theirs.
struct UpgradeStep {
    std::string_view column;
    std::vector<std::string> statements;
    bool from_map = false;
};

const std::vector<UpgradeStep> kUpgradeSteps{
    // The fingerprint of the NuvokCMS row as written.
    {"nuvok_fingerprint",
     {"ALTER TABLE dede2nuvok_map ADD COLUMN nuvok_fingerprint VARCHAR(32) NOT NULL DEFAULT ''"}},
    // The fingerprints cover the tags, file names and captions: the map
    // takes them again over today's columns for the rows still as they were.
    {"checked_columns",
     {std::string(kNuvokIdIndex),
      "ALTER TABLE dede2nuvok_map ADD COLUMN checked_columns INT NOT NULL DEFAULT 2"},
     true},
    // The values a run replaced in a row there before it (MapEntry::replaced).
    // A TEXT column has no default on older MySQL servers: an entry without them is NULL.
    {"replaced", {"ALTER TABLE dede2nuvok_map ADD COLUMN replaced TEXT"}},
    // The site of each entry, in the key, so that two sites' items of one id
    // have entries of their own. SQLite cannot change a key in place: the
    // map is built anew beside it and takes its name, on MySQL alike. Its
    // entries get site 0, which the next run gives to its own site.
    {"site",
     {"DROP TABLE IF EXISTS dede2nuvok_map_upgrade", map_shaped("CREATE TABLE ", kMapUpgradeTable),
      "INSERT INTO dede2nuvok_map_upgrade (kind, dede_id, nuvok_id, fingerprint, run_number, run_time, "
      "nuvok_fingerprint, checked_columns, replaced) SELECT kind, dede_id, nuvok_id, fingerprint, "
      "run_number, run_time, nuvok_fingerprint, checked_columns, replaced FROM dede2nuvok_map",
      "DROP TABLE dede2nuvok_map", "ALTER TABLE dede2nuvok_map_upgrade RENAME TO dede2nuvok_map",
      std::string(kNuvokIdIndex)}},
};

// A statement whose failure stops nothing (an index there already).
bool optional_statement(std::string_view statement) { return statement == kNuvokIdIndex; }

bool table_has_column(TargetWriter& target, std::string_view table, std::string_view column) {
    return target.select("SELECT " + std::string(column) + " FROM " + std::string(table) + " WHERE 1 = 0")
        .has_value();
}

}  // namespace

const std::string& map_table_statement() { return kCreateStatement; }

std::string_view map_sites_statement() { return kCreateSites; }

bool map_has_column(TargetWriter& target, std::string_view column) {
    return table_has_column(target, kMapTable, column);
}

bool prepare_map(TargetWriter& target, const MapStatements& from_map) {
    if (!map_has_column(target, "kind")) {
        if (target.lost()) return false;
        // A rebuild cut short after the old map was dropped: its new map is whole.
        const std::string rename =
            "ALTER TABLE " + std::string(kMapUpgradeTable) + " RENAME TO " + std::string(kMapTable);
        const bool rebuilt =
            table_has_column(target, kMapUpgradeTable, kUpgradeSteps.back().column) && target.execute(rename);
        // Created only when missing: creating takes the write lock, reading does not.
        if (!rebuilt && (target.lost() || !target.execute(kCreateStatement))) return false;
        if (!rebuilt) (void)target.execute(kNuvokIdIndex);
    }
    for (const UpgradeStep& step : kUpgradeSteps) {
        if (map_has_column(target, step.column)) continue;
        if (target.lost()) return false;
        std::vector<std::string> statements;
        if (step.from_map) {
            auto own =
                from_map ? from_map() : std::optional<std::vector<std::string>>(std::vector<std::string>());
            if (!own) return false;
            statements = std::move(*own);
        }
        statements.insert(statements.end(), step.statements.begin(), step.statements.end());
        for (const std::string& statement : statements)
            if (!target.execute(statement) && (target.lost() || !optional_statement(statement))) return false;
    }
    if (table_has_column(target, kMapSitesTable, "name")) return true;
    return !target.lost() && target.execute(kCreateSites);
}

}  // namespace dede
