/*
 * Builds records from fields that csv_field first guards against formulas and then quotes where
 * needed, so that the guard lands inside the quotes.
 */
#include "common/csv.h"

namespace dede {

namespace {

bool starts_formula(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    return first != std::string_view::npos &&
           std::string_view("=+-@").find(text[first]) != std::string_view::npos;
}

}  // namespace

// For example, =A1,"x" is guarded as '=A1,"x" and then, for its comma and quotes, written as
// "'=A1,""x""".
std::string csv_field(std::string_view text) {
    const std::string guarded = starts_formula(text) ? "'" + std::string(text) : std::string(text);
    if (guarded.find_first_of(",\"\r\n") == std::string::npos) return guarded;
    std::string quoted = "\"";
    for (char c : guarded) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string csv_record(const std::vector<std::string>& fields) {
    std::string record;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) record += ',';
        record += csv_field(fields[i]);
    }
    record += "\r\n";
    return record;
}

}  // namespace dede
