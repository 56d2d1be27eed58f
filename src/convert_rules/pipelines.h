#pragma once
// The two fixed chains of nine conversion stages.

#include <string>
#include <string_view>

namespace dede {

std::string convert_pc_template(std::string_view text, bool with_slides);
std::string convert_mobile_template(std::string_view text, bool with_slides);

}  // namespace dede
