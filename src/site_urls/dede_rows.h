#pragma once
// DedeCMS's categories and items as the address rules read them.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "site_urls/dede_addresses.h"

namespace dede {
class ResultSet;
class SourceReader;
class TargetWriter;
}  // namespace dede

namespace dede::site_profile {
struct SiteProfile;
}

namespace dede::site_urls {

// Every category of arctype, by id; nothing when the source did not answer.
[[nodiscard]] std::optional<std::vector<DedeCategory>> dede_categories(SourceReader& source,
                                                                       std::string_view prefix);

// The archives' columns the rules need, for the rows `where` picks, by id
// (at most `limit` of them when it is not 0).
std::string dede_items_select(std::string_view prefix, std::string_view where, std::int64_t limit = 0);
DedeItem dede_item(const ResultSet& row);

// The NuvokCMS code of each of `categories`, by DedeCMS id: where the run put
// it (a category goes in under another code when NuvokCMS has one of its own
// with its code), else the profile's, else its own id; nothing when the
// target did not answer.
[[nodiscard]] std::optional<std::map<std::int64_t, std::string>> category_codes(
    const site_profile::SiteProfile& profile, const std::vector<DedeCategory>& categories,
    TargetWriter& target);

}  // namespace dede::site_urls
