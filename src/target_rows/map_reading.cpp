// The verification's reading of the map: the kinds in it of a step, their
// entries with their rows' titles, and the rows whose bodies hold a text.

#include "common/text.h"
#include "target_rows/migration_map.h"

namespace dede {

namespace {
// Each query joins the map's entries to the NuvokCMS rows they name, adds of_site() to its
// condition and returns nullopt when the select fails, so an empty list means nothing matched. The
// two entry readers go in pages: the caller passes the last id it got as `after` and asks again
// until a page comes back empty.
const std::string kMap(kMapTable);
}  // namespace

std::optional<std::vector<std::string>> MigrationMap::kinds_of(const step_kinds::StepFacts& step) {
    // Content steps share the kinds that no fixed step claims, so theirs are found by exclusion;
    // another step has one kind, listed only if the map holds entries of it.
    const std::string condition = step.content ? "kind NOT IN (" + fixed_kinds() + ")"
                                               : "kind = " + quoted(step_kinds::map_kind_of(step));
    const auto rows = target_.select("SELECT DISTINCT kind FROM " + kMap + " WHERE " + condition + of_site());
    if (!rows) return std::nullopt;
    std::vector<std::string> kinds;
    for (const auto& row : *rows) kinds.push_back(row.at(0));
    return kinds;
}

std::optional<std::vector<MigrationMap::TitledEntry>> MigrationMap::titled_entries(const std::string& kind,
                                                                                   std::int64_t after,
                                                                                   std::size_t limit) {
    const MapTable& table = table_of(kind);
    // The LEFT JOIN keeps an entry whose row is gone, where a plain join would hide it.
    const auto rows =
        target_.select("SELECT m.dede_id, t." + std::string(table.title) + " FROM " + kMap + " m LEFT JOIN " +
                       std::string(table.table) + " t ON " + row_key(table, "t") +
                       " = m.nuvok_id WHERE m.kind = " + quoted(kind) + of_site("m") + " AND m.dede_id > " +
                       std::to_string(after) + " ORDER BY m.dede_id LIMIT " + std::to_string(limit));
    if (!rows) return std::nullopt;
    std::vector<TitledEntry> entries;
    for (const auto& row : *rows) entries.push_back({text_to_int(row.at(0)), row.at(1)});
    return entries;
}

std::optional<std::vector<MigrationMap::BodyEntry>> MigrationMap::bodies_holding(
    std::span<const std::string_view> parts, std::int64_t after, std::size_t limit) {
    std::string holding;
    // The separator goes in only from the second part on: "a" and "b" give LIKE '%a%' OR LIKE
    // '%b%'.
    for (const std::string_view part : parts)
        (holding.empty() ? holding : holding += " OR ") +=
            "t.content LIKE " + quoted("%" + std::string(part) + "%");
    // Relies on the content table standing last in map_tables().
    const std::string_view table = map_tables().back().table;
    // Pages by the row's own id, not dede_id, because entries of several kinds come mixed here.
    // The parentheses keep the ORs from escaping the other conditions.
    const auto rows = target_.select("SELECT m.kind, m.dede_id, t.id, t.title, t.content FROM " + kMap +
                                     " m JOIN " + std::string(table) + " t ON t.id = m.nuvok_id WHERE " +
                                     kinds_in(table) + of_site("m") + " AND t.id > " + std::to_string(after) +
                                     " AND (" + holding + ") ORDER BY t.id LIMIT " + std::to_string(limit));
    if (!rows) return std::nullopt;
    std::vector<BodyEntry> entries;
    for (const auto& row : *rows)
        entries.push_back({row.at(0), text_to_int(row.at(1)), text_to_int(row.at(2)), row.at(3), row.at(4)});
    return entries;
}

}  // namespace dede
