#pragma once
// The verification's line of the site's settings: NuvokCMS's zq_site row,
// as its pages show it, compared with DedeCMS's settings.

#include <string>

#include "site_verify/verification.h"

namespace dede {
class MigrationMap;
class SourceReader;
class TargetWriter;
}  // namespace dede

namespace dede::site_verify {

// Adds the settings' total and, when the row does not show them, the item
// with its reason; false when a database did not answer (`verification.error` says which).
[[nodiscard]] bool check_site_settings(SourceReader& source, TargetWriter& target, MigrationMap& map,
                                       const site_profile::SiteProfile& profile,
                                       const site_migration::RunResult* run, Verification& verification);

}  // namespace dede::site_verify
