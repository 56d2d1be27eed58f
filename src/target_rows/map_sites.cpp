// The map's header: which DedeCMS site each entry came from. A site is a
// number in the entries and a name in dede2nuvok_sites.

#include "common/text.h"
#include "target_rows/migration_map.h"

namespace dede {

namespace {
// Site names are turned into the numbers that entries carry, and a map object is pointed at one
// site by that number. Number 0 marks entries that have no site yet, as the upgrade leaves them,
// until claim_unnamed_entries() gives them one.
const std::string kMap(kMapTable);
const std::string kSites(kMapSitesTable);
}  // namespace

std::optional<std::vector<MigrationMap::MapSite>> MigrationMap::sites() {
    // One look into the map's key per site, not a pass over its entries.
    const auto named =
        target_.select("SELECT s.site, s.name FROM " + kSites + " s WHERE EXISTS (SELECT 1 FROM " + kMap +
                       " m WHERE m.site = s.site) ORDER BY s.site");
    // Asked only if the first select worked, so the one check below covers both.
    const auto unnamed =
        named ? target_.select("SELECT count(*) FROM " + kMap + " WHERE site = 0") : std::nullopt;
    if (!named || !unnamed) return std::nullopt;
    std::vector<MapSite> sites;
    // Site 0 comes first, without a name, and only when it has entries. Named sites carry a count
    // of 0 because theirs are not counted.
    if (const std::int64_t count = unnamed->empty() ? 0 : text_to_int(unnamed->front().at(0)); count > 0)
        sites.push_back({0, {}, count});
    for (const auto& row : *named) sites.push_back({text_to_int(row.at(0)), row.at(1), 0});
    return sites;
}

std::optional<std::int64_t> MigrationMap::site_number(const std::string& name, bool add) {
    const auto known = target_.select("SELECT site FROM " + kSites + " WHERE name = " + quoted(name));
    if (!known) return std::nullopt;
    if (!known->empty()) return text_to_int(known->front().at(0));
    if (!add) return kNoSite;
    // max() over an empty table is NULL, so coalesce makes the first site 1 and 0 stays free for
    // unnamed entries; with 1 and 4 there, the next is 5.
    const auto last = target_.select("SELECT coalesce(max(site), 0) FROM " + kSites);
    if (!last || last->empty()) return std::nullopt;
    const std::int64_t number = text_to_int(last->front().at(0)) + 1;
    if (!target_.execute("INSERT INTO " + kSites + " (site, name) VALUES (" + std::to_string(number) + ", " +
                         quoted(name) + ")"))
        return std::nullopt;
    return number;
}

bool MigrationMap::use_site_named(const std::string& name) {
    // Set first, so a map without the site column or a name it does not know leaves every site in
    // use and still returns true.
    use_site(kEverySite);
    if (!map_has_column(target_, "site")) return !target_.lost();
    const auto number = site_number(name, false);
    if (!number) return false;
    if (*number != kNoSite) use_site(*number);
    return true;
}

bool MigrationMap::claim_unnamed_entries(std::int64_t site) {
    return target_.execute("UPDATE " + kMap + " SET site = " + std::to_string(site) + " WHERE site = 0");
}

}  // namespace dede
