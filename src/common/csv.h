#pragma once
// CSV as RFC 4180 writes it: fields separated by commas, records ended by
// CR LF; a field holding a comma, a double quote or a line break goes between
// double quotes, with each of its double quotes doubled.

#include <string>
#include <string_view>
#include <vector>

namespace dede {

std::string csv_field(std::string_view text);

// One record, its CR LF included.
std::string csv_record(const std::vector<std::string>& fields);

}  // namespace dede
