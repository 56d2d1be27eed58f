#pragma once
// The fields a DedeCMS model declares in channeltype's fieldset: read from
// its `<field:NAME attributes>…</field:NAME>` elements (or self-closing
// ones), each attribute in double quotes.

#include <string>
#include <string_view>
#include <vector>

namespace dede {

struct DedeField {
    std::string name;
    std::string type;
    std::string label;    // itemname
    std::string options;  // `default`: the options of a select, radio or checkbox
    bool added = false;   // autofield="1": added in the admin, not built in
};

// Every field of a fieldset, in its order; a field named twice counts once.
std::vector<DedeField> fieldset_fields(std::string_view fieldset);

// The columns every addon table has, which are no field of the model.
bool addon_base_column(std::string_view column);

}  // namespace dede
