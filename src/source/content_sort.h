#pragma once
// Ordering of the content list by item id.

#include <string_view>

namespace dede {

// The id cell read as C's atof reads it, after folding full-width forms;
// 0 when the text has no leading number.
double sort_key_value(std::string_view text);

}  // namespace dede
