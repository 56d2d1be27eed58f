#pragma once
// The stage after the nine: converts what they leave wherever NuvokCMS has
// an equivalent, and puts every construct that has none into an HTML
// comment, so no DedeCMS code reaches a visitor.

#include <string>
#include <string_view>

#include "convert_rules/template_kind.h"

namespace dede {

// `source` is the template as the nine stages got it, `converted` what they
// gave.
std::string complete_template(std::string_view source, std::string_view converted, TemplateKind kind);

}  // namespace dede
