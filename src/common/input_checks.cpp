/*
 * Checks and normalizes short typed texts before they go into SQL or a URL path. The character
 * tests compare plain ASCII ranges, so neither the locale nor a byte of a multi-byte character can
 * pass as a letter or digit. The number and list checks trim blanks first and then rest on
 * all_digits, which refuses an empty text.
 */
#include "common/input_checks.h"

#include <algorithm>

namespace dede {

namespace {
bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

bool all_digits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), is_digit);
}

bool is_sql_name(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return is_digit(c) || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
}

bool is_whole_number(std::string_view text) {
    text = trim_blanks(text);
    if (!text.empty() && text.front() == '-') text.remove_prefix(1);
    return all_digits(text);
}

bool is_plain_path_char(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/';
}

std::optional<std::string> id_list_for_sql(std::string_view text) {
    text = trim_blanks(text);
    if (text.empty()) return std::string();
    // One trailing comma goes, no more: " 3, 5 ," gives "3,5", while "3,,5" or a lone "," leaves
    // an empty id and is refused.
    if (text.back() == ',') text = trim_blanks(text.substr(0, text.size() - 1));
    std::string list;
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string_view id = trim_blanks(text.substr(0, comma));
        if (!all_digits(id)) return std::nullopt;
        if (!list.empty()) list += ',';
        list += id;
        if (comma == std::string_view::npos) return list;
        text.remove_prefix(comma + 1);
    }
}

}  // namespace dede
