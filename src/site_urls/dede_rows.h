#pragma once
// DedeCMS's categories and items as the address rules read them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "site_urls/dede_addresses.h"

namespace dede {
class ResultSet;
class SourceReader;
}  // namespace dede

namespace dede::site_urls {

// Every category of arctype, by id; nothing when the source did not answer.
[[nodiscard]] std::optional<std::vector<DedeCategory>> dede_categories(SourceReader& source,
                                                                       std::string_view prefix);

// The archives' columns the rules need, for the rows `where` picks, by id
// (at most `limit` of them when it is not 0).
std::string dede_items_select(std::string_view prefix, std::string_view where, std::int64_t limit = 0);
DedeItem dede_item(const ResultSet& row);

}  // namespace dede::site_urls
