#pragma once
// Conversion of search-result list blocks alone.

#include <string>
#include <string_view>

#include "convert_rules/template_kind.h"

namespace dede {

std::string convert_pc_search_list(std::string_view text);
std::string convert_mobile_search_list(std::string_view text);

// One {dede:list ...}...{/dede:list} block as a {nuvok:search ...} block.
std::string convert_search_block(std::string_view block, TemplateKind kind);

}  // namespace dede
