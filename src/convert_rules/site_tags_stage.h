#pragma once
// First stage of both chains: spacing, include tags, meta tags, site-wide
// global and page tags, form addresses and friend-link blocks.

#include <string>
#include <string_view>

namespace dede {

std::string convert_site_tags(std::string_view text);

}  // namespace dede
