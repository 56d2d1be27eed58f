#pragma once
// Category blocks: {dede:type} without attributes (the current category)
// and {dede:type ...} naming a category.

#include <string>
#include <string_view>

#include "convert_rules/template_kind.h"

namespace dede {

std::string convert_plain_type_blocks(std::string_view text, TemplateKind kind);
std::string convert_type_blocks(std::string_view text, TemplateKind kind);

}  // namespace dede
