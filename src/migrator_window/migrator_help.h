#pragma once
// What dede_to_sqlite and dede_to_mysql print outside their windows: the
// usage line and --help, in the language of the user's locale.

#include <string>
#include <string_view>

#include "common/language.h"
#include "site_profile/site_profile.h"

namespace dede {

struct MigratorHelp {
    std::string usage;  // one line, for bad usage
    std::string help;   // --help
};

MigratorHelp migrator_help(std::string_view program, site_profile::TargetKind target, Language language);

}  // namespace dede
