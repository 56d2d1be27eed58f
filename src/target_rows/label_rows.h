#pragma once
// The zq_label rows of DedeCMS's custom tags and ad codes.

#include <string>
#include <string_view>

#include "target_rows/target_row.h"

namespace dede {

// A label of type 5 (rich editor: HTML, shown as it is) named `name`;
// `description` is what the back office lists beside it, cut to the 30
// characters it holds. `now` for both times.
InsertRow label_row(std::string name, std::string value, std::string_view description, std::string_view now);

// The first `count` characters of a UTF-8 text.
std::string first_characters(std::string_view text, std::size_t count);

}  // namespace dede
