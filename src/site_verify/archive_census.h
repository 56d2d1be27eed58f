#pragma once
// Every archive of the DedeCMS site, counted by channel, category and state
// with queries of the verification's own, not those of the run's steps: an
// item no step reads (an image set in an article category, a special, a
// custom model the profile leaves out) is counted and named all the same.

#include <string>
#include <vector>

#include "site_verify/verification.h"

namespace dede {
class SourceReader;
class TargetWriter;
class MigrationMap;
}  // namespace dede

namespace dede::site_migration {
class SiteCategories;
}

namespace dede::site_verify {

struct CensusInputs {
    SourceReader& source;
    TargetWriter& target;
    MigrationMap& map;
    const site_migration::SiteCategories& site;
    const site_profile::SiteProfile& profile;
    const site_migration::RunResult* run = nullptr;
};

// Fills the verification's categories, totals and missing items; false when
// a database did not answer (`verification.error` says which).
[[nodiscard]] bool count_archives(const CensusInputs& in, Verification& verification);

// The columns MySQL cut in a row, for the report: "a, b".
std::string joined_columns(const std::vector<std::string>& columns);

}  // namespace dede::site_verify
