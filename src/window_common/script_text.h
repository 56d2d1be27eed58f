#pragma once
// The escapes of script lines and printed values: \n, \r, \t and \\.

#include <string>
#include <string_view>

namespace dede {

std::string escape_script_text(std::string_view text);
std::string unescape_script_text(std::string_view text);

}  // namespace dede
