#include "mysql_target/value_literal.h"

#include "target_rows/stored_text.h"

namespace dede::mysql_target {

void append_value_literal(std::string& out, std::string_view value) {
    out += '\'';
    // Runs without a quote or a backslash go in whole: bodies are long and hold few of either.
    for (std::size_t special; (special = value.find_first_of("'\\")) != std::string_view::npos;) {
        out.append(value.substr(0, special + 1)) += value[special];
        value.remove_prefix(special + 1);
    }
    out.append(value);
    out += '\'';
}

std::string value_literal(std::string_view value) {
    std::string literal;
    literal.reserve(value.size() + 2);
    append_value_literal(literal, value);
    return literal;
}

std::string stored_literal(std::string_view value) {
    return value_literal(stored_text(value, StoredCharacters::three_bytes));
}

}  // namespace dede::mysql_target
