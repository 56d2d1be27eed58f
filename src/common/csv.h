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

// The records of a CSV text as RFC 4180 reads it (LF alone also ends a
// record; a leading byte-order mark is dropped; blank lines give no record).
std::vector<std::vector<std::string>> csv_records(std::string_view text);

}  // namespace dede
