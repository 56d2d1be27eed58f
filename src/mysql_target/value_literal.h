#pragma once
// Values spliced into the statements sent to the NuvokCMS MySQL database.

#include <string>
#include <string_view>

namespace dede::mysql_target {

// The value between single quotes, every quote and every backslash doubled,
// so that no value can end its literal early. Safe because the connection
// speaks UTF-8 (no character's bytes hide a quote or a backslash) and its
// sql_mode keeps backslash escapes on; connect_target sees to both.
std::string value_literal(std::string_view value);
// The same literal, added at the end of `out`.
void append_value_literal(std::string& out, std::string_view value);
// The literal of a value of a NuvokCMS row, in the form NuvokCMS keeps it
// (target_rows/stored_text.h), four-byte characters as references.
std::string stored_literal(std::string_view value);

}  // namespace dede::mysql_target
