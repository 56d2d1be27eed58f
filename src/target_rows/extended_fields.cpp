/*
 * Carries DedeCMS's additional fields over to NuvokCMS by way of one constant rule table. The rule
 * found for a field's type gives the type number in the definition row and also picks how each
 * value is converted, so both steps need the same rule. The column name is made separately and
 * handed to the definition row by the caller. Nothing is kept between calls.
 */
#include "target_rows/extended_fields.h"

#include <array>

#include "common/text.h"
#include "common/time_text.h"
#include "target_rows/label_rows.h"

namespace dede {

namespace {

struct NuvokFieldType {
    int type;
    std::string_view mysql;
    std::string_view sqlite;
};
// As NuvokCMS's back office creates them.
constexpr std::array kNuvokTypes{
    NuvokFieldType{1, "varchar(200)", "TEXT(200)"},     // single line
    NuvokFieldType{2, "varchar(1000)", "TEXT(1000)"},   // multi line
    NuvokFieldType{3, "varchar(200)", "TEXT(200)"},     // radio
    NuvokFieldType{4, "varchar(200)", "TEXT(200)"},     // checkboxes
    NuvokFieldType{5, "varchar(200)", "TEXT(200)"},     // single image
    NuvokFieldType{6, "varchar(200)", "TEXT(200)"},     // attachment
    NuvokFieldType{7, "datetime", "TEXT"},              // date and time
    NuvokFieldType{8, "TEXT", "TEXT(10000)"},           // rich editor
    NuvokFieldType{9, "varchar(200)", "TEXT(200)"},     // drop-down
    NuvokFieldType{10, "varchar(1000)", "TEXT(1000)"},  // several images
};

// DedeCMS's field types (the admin's 字段类型) and NuvokCMS's nearest.
// NuvokCMS has no number type: numbers are single lines.
constexpr std::array kFieldTypes{
    FieldTypeRule{"text", 1, ValueForm::text},        FieldTypeRule{"textchar", 1, ValueForm::text},
    FieldTypeRule{"multitext", 2, ValueForm::text},   FieldTypeRule{"htmltext", 8, ValueForm::html},
    FieldTypeRule{"textdata", 8, ValueForm::in_file}, FieldTypeRule{"int", 1, ValueForm::number},
    FieldTypeRule{"float", 1, ValueForm::number},     FieldTypeRule{"datetime", 7, ValueForm::unix_time},
    FieldTypeRule{"img", 5, ValueForm::picture},      FieldTypeRule{"imgfile", 5, ValueForm::picture},
    FieldTypeRule{"media", 6, ValueForm::file},       FieldTypeRule{"addon", 6, ValueForm::file},
    FieldTypeRule{"select", 9, ValueForm::option},    FieldTypeRule{"radio", 3, ValueForm::option},
    FieldTypeRule{"checkbox", 4, ValueForm::option},  FieldTypeRule{"stepselect", 1, ValueForm::enum_code},
};

// The values in extfield_row() pair with these names by position, so the two lists must change
// together.
constexpr std::array<std::string_view, 6> kExtFieldColumns{"mcode", "name",        "type",
                                                           "value", "description", "sorting"};
// The name limit is compared with bytes and includes the "ext_" prefix; the description limit
// counts UTF-8 characters.
constexpr std::size_t kFieldNameLength = 30, kDescriptionLength = 30;

std::string trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    // A text of blanks only must leave here: substr() throws when it starts at npos.
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
}

// The path inside DedeCMS's picture tag, or the value itself when it is a plain path.
std::string picture_path(std::string_view value) {
    if (!value.starts_with("{dede:img")) return trimmed(value);
    const std::size_t open_end = value.find('}');
    const std::size_t close = value.find("{/dede:img}");
    // A tag without both ends gives an empty path. The order test catches "{dede:img {/dede:img}",
    // whose first '}' belongs to the closing tag.
    if (open_end == std::string_view::npos || close == std::string_view::npos || close < open_end) return {};
    // For "{dede:img}/a.jpg{/dede:img}" the '}' is at 9 and the closing tag at 16, so six
    // characters from 10 are taken.
    return trimmed(value.substr(open_end + 1, close - open_end - 1));
}

// Puts the names of a code's parents before its own, working outwards. With 500 = A, 501 = B and
// 501.2 = C, the code 501.2 gives "A -- B -- C". A parent missing from the map is left out; a code
// missing itself, or a null map, gives the code back.
std::string enum_name(std::string_view code, const std::map<std::string, std::string>* names) {
    if (!names) return std::string(code);
    const auto own = names->find(std::string(code));
    if (own == names->end()) return std::string(code);
    // A second level's code is its top level's plus n; a third level's "second.n".
    std::string shown = own->second;
    const std::string_view upper = code.substr(0, code.find('.'));
    if (upper.size() != code.size()) {
        if (const auto second = names->find(std::string(upper)); second != names->end())
            shown = second->second + " -- " + shown;
    }
    // The part before the dot decides the top level: 501 leaves 1 over 500, so its top is 500,
    // while 500 leaves 0 and has none above it.
    const std::int64_t number = text_to_int(upper);
    if (number % 500 != 0) {
        if (const auto top = names->find(std::to_string(number - number % 500)); top != names->end())
            shown = top->second + " -- " + shown;
    }
    return shown;
}

}  // namespace

// A type number outside the table gets the same column as a single line.
std::string_view extended_field_column_type(int type, ColumnDialect dialect) {
    for (const NuvokFieldType& known : kNuvokTypes)
        if (known.type == type) return dialect == ColumnDialect::mysql ? known.mysql : known.sqlite;
    return dialect == ColumnDialect::mysql ? "varchar(200)" : "TEXT(200)";
}

std::span<const FieldTypeRule> field_type_rules() { return kFieldTypes; }

const FieldTypeRule* field_type_rule(std::string_view dede_type) {
    for (const FieldTypeRule& rule : kFieldTypes)
        if (rule.dede_type == dede_type) return &rule;
    return nullptr;
}

// Four of the 30 bytes go to the prefix, so a DedeCMS name of 26 bytes fits and one of 27 is
// refused, as is an empty one.
std::optional<std::string> extended_field_name(std::string_view dede_name) {
    std::string name = "ext_" + std::string(dede_name);
    if (dede_name.empty() || name.size() > kFieldNameLength) return std::nullopt;
    return name;
}

InsertRow extfield_row(std::string_view mcode, std::string name, const DedeField& field,
                       const FieldTypeRule& rule) {
    const bool options = rule.form == ValueForm::option;
    return InsertRow{
        "zq_extfield",
        kExtFieldColumns,
        {std::string(mcode), std::move(name), std::to_string(rule.nuvok_type),
         options ? field.options : std::string(),
         first_characters(field.label.empty() ? field.name : field.label, kDescriptionLength), "255"}};
}

// At most one of value and error is filled. Both empty means that there is nothing to store and
// nothing to report.
FieldValue extended_value(std::string_view dede_value, const FieldTypeRule& rule,
                          const ValueContext& context) {
    switch (rule.form) {
        case ValueForm::text:
        case ValueForm::html:
        case ValueForm::option:
            return {std::string(dede_value), {}};
        case ValueForm::number:
            return {trimmed(dede_value), {}};
        case ValueForm::unix_time: {
            const std::string seconds = trimmed(dede_value);
            if (seconds.empty() || text_to_int(seconds) == 0) return {};
            const std::string shown = dede_time_text(seconds, context.zone_seconds);
            // An empty result for a nonzero time counts as out of range and is reported, so the
            // lost date does not pass for an unset one.
            if (shown.empty()) return {{}, "时间" + seconds + "超出NuvokCMS日期时间字段能存的范围"};
            return {shown, {}};
        }
        case ValueForm::picture:
            return {picture_path(dede_value), {}};
        case ValueForm::file:
            return {trimmed(dede_value), {}};
        case ValueForm::enum_code: {
            const std::string code = trimmed(dede_value);
            // A code of 0 counts as no choice made, so it is neither looked up nor written.
            if (code.empty() || code == "0") return {};
            return {enum_name(code, context.enum_names), {}};
        }
        case ValueForm::in_file:
            if (trimmed(dede_value).empty()) return {};
            return {{}, "织梦把此字段的内容存在文件" + trimmed(dede_value) + "中，未迁移"};
    }
    return {};
}

}  // namespace dede
