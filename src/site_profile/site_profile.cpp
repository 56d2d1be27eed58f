/*
 * Loads a profile from disk and hands its text to parse_site_profile, and holds the small lookups
 * for part names and environment variables. load_site_profile turns file problems into a
 * ProfileError, while faults in the text are left to the parser.
 */
#include "site_profile/site_profile.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace dede::step_kinds;

namespace dede::site_profile {

std::string_view part_name(Part part) { return step_kinds::part_facts(part).name; }

// The exact inverse of part_name: case counts, and an unknown name gives nullopt.
std::optional<Part> part_from_name(std::string_view name) {
    for (Part part : kAllParts) {
        if (part_name(part) == name) return part;
    }
    return std::nullopt;
}

bool MigrationOptions::includes(Part part) const {
    return std::find(parts.begin(), parts.end(), part) != parts.end();
}

std::optional<std::string> process_environment(std::string_view name) {
    // Copied first because getenv needs a terminated string, which a string_view does not promise.
    // A variable set to nothing returns an empty string, not nullopt.
    const char* value = std::getenv(std::string(name).c_str());
    if (!value) return std::nullopt;
    return std::string(value);
}

std::variant<SiteProfile, ProfileError> load_site_profile(const std::filesystem::path& file,
                                                          const EnvironmentLookup& environment) {
    std::error_code error;
    // The error_code overload does not throw; a failed lookup also counts as no such file.
    if (!std::filesystem::exists(file, error))
        return ProfileError{.file = file, .fault = ProfileFault::no_such_file};
    if (!std::filesystem::is_regular_file(file, error))
        return ProfileError{.file = file, .fault = ProfileFault::not_a_file};
    std::ifstream in(file, std::ios::binary);
    if (!in) return ProfileError{.file = file, .fault = ProfileFault::unreadable};
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return ProfileError{.file = file, .fault = ProfileFault::unreadable};
    return parse_site_profile(text.str(), file, environment);
}

}  // namespace dede::site_profile
