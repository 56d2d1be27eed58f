#pragma once
// Checks of the texts a user types or a profile gives where SQL takes a name,
// a number or a list of ids: the boxes of the windows and the keys of a site
// profile read them through these same checks.

#include <optional>
#include <string>
#include <string_view>

namespace dede {

// Blanks (spaces and tabs) off both ends.
std::string_view trim_blanks(std::string_view text);

// At least one digit and nothing else.
bool all_digits(std::string_view text);

// Letters, digits and underscores only (an empty text passes).
bool is_sql_name(std::string_view text);

// An optional minus sign and digits, blanks allowed around.
bool is_whole_number(std::string_view text);

// A character a URL path holds as it is, unescaped: letters, digits,
// "-", ".", "_", "~" and "/". A site profile's address templates are made of
// these alone, so they go into every redirect file as they are.
bool is_plain_path_char(char c);

// Category ids separated by commas, blanks allowed, one trailing comma
// tolerated (the id buttons write one). Gives the list as it goes into
// "in (...)", or nothing when the text is not such a list. A blank text gives
// an empty list: a caller that needs ids refuses that itself.
[[nodiscard]] std::optional<std::string> id_list_for_sql(std::string_view text);

}  // namespace dede
