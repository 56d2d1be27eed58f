#pragma once
// DedeCMS's fields beyond what a content row holds, as NuvokCMS's extended
// fields: the rule table of their types (a DedeCMS field type, NuvokCMS's
// nearest type, how a value crosses), the definition row (zq_extfield), and
// one item's values (its zq_content_ext row).

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "source/model_fields.h"
#include "target_rows/target_row.h"

namespace dede {

// NuvokCMS's types of extended field and the column each gets.
enum class ColumnDialect { sqlite, mysql };
std::string_view extended_field_column_type(int type, ColumnDialect dialect);

// How a DedeCMS value becomes NuvokCMS's.
enum class ValueForm {
    text,       // as it is
    html,       // HTML: as it is, its files follow it like a body's
    number,     // as DedeCMS keeps it
    unix_time,  // Unix seconds, shown in the site's zone; 0: no date
    picture,    // {dede:img …} PATH {/dede:img} or a plain path: the path
    file,       // a path or an address
    option,     // one of the field's options, or several joined by ","
    enum_code,  // the code of a sys_enum row: its name, under its parent's
    in_file,    // the path of a file that holds the HTML: not carried
};

struct FieldTypeRule {
    std::string_view dede_type;  // fieldset's `type`
    int nuvok_type;              // zq_extfield.type
    ValueForm form;
};
std::span<const FieldTypeRule> field_type_rules();
const FieldTypeRule* field_type_rule(std::string_view dede_type);

// NuvokCMS's column name of a DedeCMS field ("ext_" and the name), or
// nothing when NuvokCMS cannot hold the name (over 30 characters).
std::optional<std::string> extended_field_name(std::string_view dede_name);

// The zq_extfield row of a field of model `mcode`.
InsertRow extfield_row(std::string_view mcode, std::string name, const DedeField& field,
                       const FieldTypeRule& rule);

// What the values of the run need besides the value: the site's zone and
// the names of sys_enum's codes of the field (by code).
struct ValueContext {
    int zone_seconds = 8 * 3600;
    const std::map<std::string, std::string>* enum_names = nullptr;
};
struct FieldValue {
    std::string value;  // NuvokCMS's; empty: the column stays NULL
    std::string error;  // why NuvokCMS cannot hold it; empty when it can
};
FieldValue extended_value(std::string_view dede_value, const FieldTypeRule& rule,
                          const ValueContext& context);

}  // namespace dede
