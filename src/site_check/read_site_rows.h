#pragma once
// The migrated site as the check needs it, read from the target's migration
// map (what each DedeCMS row became) and from DedeCMS (what it showed). The
// one place of the check that knows the map's table.

#include <atomic>
#include <optional>
#include <string>

#include "site_check/site_rows.h"
#include "site_profile/site_profile.h"

namespace dede {
class SourceReader;
class TargetWriter;
}  // namespace dede

namespace dede::site_check {

// Nothing when a database did not answer or a stop came (`error` says which).
// `with_redirects` adds every old address with the new one it leads to.
std::optional<SiteRows> read_site_rows(const site_profile::SiteProfile& profile, SourceReader& source,
                                       TargetWriter& target, bool with_redirects,
                                       const std::atomic<bool>& stop, std::string& error);

}  // namespace dede::site_check
