#include "site_run/migration_map.h"

#include <algorithm>
#include <vector>

namespace dede::site_migration {

std::string row_fingerprint_sql(const TargetWriter& target, const MapTable& table, std::string_view alias) {
    return target.fingerprint_sql(checked_columns(table, alias));
}

bool record_nuvok_fingerprints(TargetWriter& target) {
    const auto quoted = [&target](std::string_view text) { return target.value_text(text); };
    const std::string map(kMapTable);
    for (const MapTable& table : map_tables()) {
        // A table the target lacks (friend links where none were migrated)
        // holds no row to fingerprint; its failure must not leave the other
        // tables' entries without theirs.
        const auto exists = target.select(target.table_exists_statement(table.table));
        if (!exists) return false;
        if (exists->empty() || exists->front().empty() || exists->front().front() == "0") continue;
        // An entry whose row is gone keeps an empty fingerprint.
        const std::string statement = "UPDATE " + map + " SET " + std::string(kNuvokFingerprint) +
                                      " = COALESCE((SELECT " + row_fingerprint_sql(target, table, "t") +
                                      " FROM " + std::string(table.table) + " t WHERE t.id = " + map +
                                      ".nuvok_id), '') WHERE " + std::string(kNuvokFingerprint) +
                                      " = '' AND " + map_kinds_in(table, quoted);
        if (!target.execute(statement)) return false;
    }
    return true;
}

bool refresh_nuvok_fingerprints(TargetWriter& target, std::string_view table,
                                const std::vector<std::int64_t>& ids) {
    const auto quoted = [&target](std::string_view text) { return target.value_text(text); };
    for (const MapTable& mapped : map_tables()) {
        if (mapped.table != table) continue;
        for (std::size_t from = 0; from < ids.size(); from += 1000) {
            std::string listed;
            for (std::size_t k = from; k < std::min(ids.size(), from + 1000); ++k)
                (listed.empty() ? listed : listed += ',') += std::to_string(ids[k]);
            if (!target.execute("UPDATE " + std::string(kMapTable) + " SET " +
                                std::string(kNuvokFingerprint) + " = '' WHERE " +
                                map_kinds_in(mapped, quoted) + " AND nuvok_id IN (" + listed + ")"))
                return false;
        }
    }
    return record_nuvok_fingerprints(target);
}

bool forget_reset_rows(TargetWriter& target) {
    const std::string map(kMapTable);
    const auto links =
        target.select("SELECT count(*) FROM " + map + " WHERE kind = " + target.value_text(kMapLink));
    if (!links) return false;
    // A DELETE without a condition empties the table at once, where one
    // with a condition removes entry after entry (minutes for a million).
    const bool no_links = links->empty() || links->front().empty() || links->front().front() == "0";
    return target.execute("DELETE FROM " + map +
                          (no_links ? std::string() : " WHERE kind <> " + target.value_text(kMapLink)));
}

bool upgrade_map(TargetWriter& target) {
    if (target.select("SELECT " + std::string(kNuvokFingerprint) + " FROM " + std::string(kMapTable) +
                      " WHERE 1 = 0"))
        return true;
    return !target.lost() && target.execute(map_upgrade_statement());
}

}  // namespace dede::site_migration
