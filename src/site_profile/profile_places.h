#pragma once
// Where a profile's source and target are, in a few words for people:
// "127.0.0.1:3306/ceshidede", the backup's path, the SQLite file's path.

#include <string>

#include "site_profile/site_profile.h"

namespace dede::site_profile {

std::string source_place(const SourceProfile& source);
// The site's name in the migration map: the profile's `site`, or else where
// it is read from with its table prefix ("127.0.0.1:3306/ceshidede，表前缀 dede_").
std::string site_name(const SourceProfile& source);
std::string target_place(const TargetProfile& target);

}  // namespace dede::site_profile
