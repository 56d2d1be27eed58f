#pragma once

#include <string>
#include <string_view>

namespace dede {

// Text safe inside an HTML element or a quoted attribute: & < > " ' escaped.
std::string html_escape(std::string_view text);

}  // namespace dede
