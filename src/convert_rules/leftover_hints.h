#pragma once
// What the user can do with each kind of leftover, for the reports.

#include <string_view>

namespace dede {

// A hint for a leftover of tag name `tag` (as the leftover scan names it);
// `commented` when the completing stage put it in an HTML comment.
std::string_view leftover_hint(std::string_view tag, bool commented);

}  // namespace dede
