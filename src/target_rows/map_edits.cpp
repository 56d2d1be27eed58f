// What the map tells of NuvokCMS's own hand in the rows the run wrote: an
// entry whose row changed or is gone, the rows a later rewrite may touch,
// and the fingerprint taken again with such a rewrite.

#include "common/text.h"
#include "target_rows/migration_map.h"

namespace dede {

namespace {
const std::string kMap(kMapTable);
const std::string kNuvok(kNuvokFingerprint);
}  // namespace

// Reads the entries of one kind, keyed by DedeCMS id; an empty `dede_ids` means no limit by id.
// The LEFT JOIN keeps entries whose NuvokCMS row is gone, and a failed query gives nothing rather
// than an empty map.
std::optional<std::map<std::int64_t, MigrationMap::Mapped>> MigrationMap::entries(
    std::string_view kind, const std::string& dede_ids) {
    const MapTable& table = table_of(kind);
    std::string statement = "SELECT m.dede_id, m.nuvok_id, m.fingerprint, m." + kNuvok + ", " +
                            row_fingerprint_sql(table, "t") + ", " + row_key(table, "t") + " FROM " + kMap +
                            " m LEFT JOIN " + std::string(table.table) + " t ON " + row_key(table, "t") +
                            " = m.nuvok_id WHERE m.kind = " + quoted(kind) + of_site("m");
    if (!dede_ids.empty()) statement += " AND m.dede_id in (" + dede_ids + ")";
    const auto rows = target_.select(statement);
    if (!rows) return std::nullopt;
    std::map<std::int64_t, Mapped> found;
    for (const auto& row : *rows) {
        // Column 5 is the joined row's key, which is empty when the join found no row; such an
        // entry is reported as gone, not as changed.
        const bool there = !row.at(5).empty();
        // An entry not fingerprinted yet (a kill before its step ended) is taken as unchanged.
        found[text_to_int(row.at(0))] = {text_to_int(row.at(1)),
                                         row.at(2),
                                         there && !row.at(3).empty() && row.at(3) != row.at(4),
                                         there,
                                         row.at(3),
                                         there ? row.at(4) : std::string()};
    }
    return found;
}

// The fingerprint to compare with the stored one, as SQL that needs the aliases m and t around it.
// Entries of run `run` give their stored value back, so they compare equal and do not count as
// changed.
std::string MigrationMap::current_fingerprint_sql(const MapTable& table, std::int64_t run) const {
    if (run <= 0) return row_fingerprint_sql(table, "t");
    return "CASE WHEN m.run_number = " + std::to_string(run) + " THEN m." + kNuvok + " ELSE " +
           row_fingerprint_sql(table, "t") + " END";
}

// Tells for each id that has both an entry and a row whether the row differs from its stored
// fingerprint. Other ids are absent from the result, and an entry without a fingerprint counts as
// unchanged.
std::optional<std::map<std::int64_t, bool>> MigrationMap::own_rows(std::string_view table,
                                                                   const std::vector<std::int64_t>& ids,
                                                                   std::int64_t run) {
    std::map<std::int64_t, bool> own;
    if (ids.empty()) return own;
    std::string listed;
    for (const std::int64_t id : ids) (listed.empty() ? listed : listed += ',') += std::to_string(id);
    const MapTable& mapped = map_table_named(table);
    const auto rows = target_.select(
        "SELECT m.nuvok_id, m." + kNuvok + ", " + current_fingerprint_sql(mapped, run) + " FROM " + kMap +
        " m JOIN " + std::string(table) + " t ON " + row_key(mapped, "t") +
        " = m.nuvok_id WHERE m.nuvok_id IN (" + listed + ") AND " + kinds_in(table) + of_site("m"));
    if (!rows) return std::nullopt;
    for (const auto& row : *rows) own[text_to_int(row.at(0))] = !row.at(1).empty() && row.at(1) != row.at(2);
    return own;
}

// The range leaves out `after` and takes in `last`: 100 and 200 cover ids 101 to 200. A `last` of
// 0 or less sets no upper end. Rows with NULL tags drop out too, since NULL <> '' is not true in
// SQL.
std::optional<std::map<std::int64_t, std::int64_t>> MigrationMap::items_with_tags(std::int64_t after,
                                                                                  std::int64_t last) {
    std::string statement = "SELECT m.dede_id, m.nuvok_id FROM " + kMap +
                            " m JOIN zq_content t ON t.id = m.nuvok_id WHERE m.kind NOT IN (" +
                            fixed_kinds() + ") AND t.tags <> ''" + of_site("m") + " AND m.dede_id > " +
                            std::to_string(after);
    if (last > 0) statement += " AND m.dede_id <= " + std::to_string(last);
    const auto rows = target_.select(statement);
    if (!rows) return std::nullopt;
    std::map<std::int64_t, std::int64_t> items;
    for (const auto& row : *rows) items[text_to_int(row.at(0))] = text_to_int(row.at(1));
    return items;
}

namespace {
// The ids as comma-separated lists of at most 1,000.
std::vector<std::string> id_lists(const std::vector<std::int64_t>& ids) {
    std::vector<std::string> lists;
    for (std::size_t k = 0; k < ids.size(); ++k) {
        // A list is opened at 0, 1000, 2000 and so on, so back() has one to work on; 2,500 ids
        // make three lists. No ids make no list, and the callers below then run nothing and
        // succeed.
        if (k % 1000 == 0) lists.emplace_back();
        (lists.back().empty() ? lists.back() : lists.back() += ',') += std::to_string(ids[k]);
    }
    return lists;
}
}  // namespace

// Empties the stored fingerprints so that a later take_fingerprints() fills them again. Until then
// the entries count as unchanged. A failure stops the loop, and lists already run are not undone
// here.
bool MigrationMap::forget_fingerprints(std::string_view table, const std::vector<std::int64_t>& ids) {
    for (const std::string& listed : id_lists(ids))
        if (!target_.execute("UPDATE " + kMap + " SET " + kNuvok + " = '' WHERE nuvok_id IN (" + listed +
                             ") AND " + kinds_in(table)))
            return false;
    return true;
}

// Fills only entries whose fingerprint is empty, so one still stored goes on showing a change made
// since. A row that is gone gives NULL, which COALESCE turns into the empty text, leaving the
// entry not fingerprinted.
bool MigrationMap::take_fingerprints(std::string_view table, const std::vector<std::int64_t>& ids) {
    for (const std::string& listed : id_lists(ids))
        if (!target_.execute("UPDATE " + kMap + " SET " + kNuvok + " = COALESCE((SELECT " +
                             row_fingerprint_sql(map_table_named(table), "t") + " FROM " +
                             std::string(table) + " t WHERE " + row_key(map_table_named(table), "t") + " = " +
                             kMap + ".nuvok_id), '') WHERE nuvok_id IN (" + listed + ") AND " + kNuvok +
                             " = '' AND " + kinds_in(table)))
            return false;
    return true;
}

// Takes DedeCMS ids, not NuvokCMS ids as the two above, so kind and site are needed to find the
// entries. It overwrites the DedeCMS fingerprint and leaves the NuvokCMS one alone.
bool MigrationMap::mark_withdrawn(std::string_view kind, const std::vector<std::int64_t>& dede_ids) {
    for (const std::string& listed : id_lists(dede_ids))
        if (!target_.execute("UPDATE " + kMap + " SET fingerprint = " + quoted(kWithdrawnFingerprint) +
                             " WHERE kind = " + quoted(kind) + of_site() + " AND dede_id IN (" + listed +
                             ")"))
            return false;
    return true;
}

}  // namespace dede
