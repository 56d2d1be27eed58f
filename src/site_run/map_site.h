#pragma once
// Which DedeCMS site of the migration map a profile is. The map's entries
// name the site they came from, so that a run from another site (a wrong
// `database =`, a second site) is never taken for the first: a target whose
// map is another site's is refused unless the profile merges sites, and then
// each site reads, updates, verifies and undoes only its own entries.

#include <cstdint>
#include <string>
#include <variant>

#include "site_profile/site_profile.h"
#include "target_rows/migration_map.h"

namespace dede::site_migration {

struct MapSiteAnswer {
    bool answered = false;  // false: the target did not answer (its error() says why)
    std::string refusal;    // another site's map, not merged: nothing may be written
    std::string note;       // said once: the entries of an earlier version given to this site
};

// Chooses the profile's site in `map` (MigrationMap::use_site). `writes`: a
// run that writes, which adds its site to the map's header and takes the
// entries of a map made before sites were named; a reader takes them as
// this site's without changing them.
[[nodiscard]] MapSiteAnswer choose_map_site(MigrationMap& map, const site_profile::SiteProfile& profile,
                                            bool writes);

// For a command that rewrites what a run wrote (`urls`, `files`): the
// number of the profile's site in the target's map, or why it may not run
// (another site's map, the target's words).
[[nodiscard]] std::variant<std::int64_t, std::string> site_of_command(
    TargetWriter& target, const site_profile::SiteProfile& profile);

}  // namespace dede::site_migration
