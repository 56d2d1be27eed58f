#pragma once
// CSV as RFC 4180 writes it: fields separated by commas, records ended by
// CR LF; a field holding a comma, a double quote or a line break goes between
// double quotes, with each of its double quotes doubled. A field that a
// spreadsheet would run as a formula (= + - @ first, also after blanks, a tab
// or a CR) gets a ' in front, so that it opens as the text it is.

#include <string>
#include <string_view>
#include <vector>

namespace dede {

std::string csv_field(std::string_view text);

// One record, its CR LF included.
std::string csv_record(const std::vector<std::string>& fields);

}  // namespace dede
