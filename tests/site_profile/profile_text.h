/*
 * Hands the tests one side of the parser's result: the profile from a text that must read, or the
 * error from one that must not. The other side records a test failure without ending the test and
 * gives a default-built value, so the caller's comparisons still run.
 */
#pragma once
// Profile texts parsed as the tests need them: a profile that must read, one
// that must be refused, and the smallest profile there is.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "site_profile/site_profile.h"

namespace dede::site_migration {

namespace fs = std::filesystem;

// Relative paths in a text resolve under this file's folder, /srv/sites/old.
inline const fs::path kProfileFile = "/srv/sites/old/site.toml";

inline std::optional<std::string> no_environment(std::string_view) { return std::nullopt; }

inline site_profile::SiteProfile parsed(std::string_view text,
                                        const site_profile::EnvironmentLookup& environment = no_environment) {
    auto result = site_profile::parse_site_profile(text, kProfileFile, environment);
    if (auto* error = std::get_if<site_profile::ProfileError>(&result)) {
        ADD_FAILURE() << error->text(Language::english);
        return {};
    }
    return std::get<site_profile::SiteProfile>(result);
}

inline site_profile::ProfileError refused(std::string_view text) {
    auto result = site_profile::parse_site_profile(text, kProfileFile, no_environment);
    if (auto* error = std::get_if<site_profile::ProfileError>(&result)) return *error;
    ADD_FAILURE() << "accepted:\n" << text;
    return {};
}

inline constexpr std::string_view kMinimal =
    "[source]\n"
    "database = \"dedecms\"\n"
    "[target]\n"
    "kind = \"sqlite\"\n"
    "file = \"nuvok/site.db\"\n";

}  // namespace dede::site_migration
