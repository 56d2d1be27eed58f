/*
 * Writes and reads CSV text. On the way out, each field is guarded against formulas, quoted where
 * needed and joined into a CR LF record. The way back is one pass over the characters that
 * collects a field, then a record, then the list; it leaves a guarding ' in place.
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

std::string csv_field(std::string_view text) {
    // The guard comes before the quoting so that the ' lands inside the quotes: -1,5 becomes
    // "'-1,5".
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

std::vector<std::vector<std::string>> csv_records(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    // any notes that the line held a quote or a comma, so a line of just "" still gives a record
    // with one empty field, while a blank line gives none.
    bool quoted = false, any = false;
    const auto end_record = [&] {
        if (any || !field.empty() || !record.empty()) {
            record.push_back(std::move(field));
            records.push_back(std::move(record));
        }
        record.clear();
        field.clear();
        any = false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c != '"') {
                field += c;
            } else if (i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == '"') {
            quoted = any = true;
        } else if (c == ',') {
            record.push_back(std::move(field));
            field.clear();
            any = true;
        } else if (c == '\n') {
            end_record();
        } else if (c != '\r') {
            field += c;
        }
    }
    // Ends a last record that has no line break; after a final line break it adds nothing.
    end_record();
    return records;
}

}  // namespace dede
