#pragma once
// Conversion of search-result list blocks alone.

#include <string>
#include <string_view>

namespace dede {

std::string convert_pc_search_list(std::string_view text);
std::string convert_mobile_search_list(std::string_view text);

}  // namespace dede
