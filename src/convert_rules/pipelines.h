#pragma once
// The two fixed chains of nine conversion stages, and the completing stage
// after them.

#include <string>
#include <string_view>

#include "convert_rules/template_kind.h"

namespace dede {

std::string convert_pc_template(std::string_view text, bool with_slides);
std::string convert_mobile_template(std::string_view text, bool with_slides);

struct ConversionOptions {
    bool with_slides = false;
    bool complete = true;  // the completing stage after the nine
};

// The chain of `kind`; without `complete`, exactly the nine stages' output.
std::string convert_template(std::string_view text, TemplateKind kind, ConversionOptions options);

}  // namespace dede
