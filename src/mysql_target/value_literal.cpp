#include "mysql_target/value_literal.h"

namespace dede::mysql_target {

std::string value_literal(std::string_view value) {
    std::string literal;
    literal.reserve(value.size() + 2);
    literal += '\'';
    for (char c : value) {
        if (c == '\'' || c == '\\') literal += c;
        literal += c;
    }
    literal += '\'';
    return literal;
}

}  // namespace dede::mysql_target
