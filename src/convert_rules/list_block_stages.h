#pragma once
// Article-list blocks: {dede:arclist ...}, {dede:list ...} and
// {dede:likearticle ...} become {nuvok:list ...} blocks with [list:...] items.

#include <string>
#include <string_view>

#include "convert_rules/template_kind.h"

namespace dede {

std::string convert_arclist_blocks(std::string_view text, TemplateKind kind);
std::string convert_list_blocks(std::string_view text, TemplateKind kind);
std::string convert_likearticle_blocks(std::string_view text, TemplateKind kind);

}  // namespace dede
