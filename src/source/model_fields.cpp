#include "source/model_fields.h"

#include <algorithm>
#include <array>
#include <boost/regex.hpp>

#include "common/text.h"

namespace dede {

namespace {

constexpr std::array<std::string_view, 5> kBaseColumns{"aid", "typeid", "redirecturl", "templet", "userip"};

}  // namespace

std::vector<DedeField> fieldset_fields(std::string_view fieldset) {
    static const boost::regex element(R"~(<field:([A-Za-z0-9_]+)((?:\s+[A-Za-z_]+\s*=\s*"[^"]*")*)\s*/?>)~");
    static const boost::regex attribute(R"~(([A-Za-z_]+)\s*=\s*"([^"]*)")~");
    std::vector<DedeField> fields;
    for (boost::cregex_iterator it(fieldset.data(), fieldset.data() + fieldset.size(), element), end;
         it != end; ++it) {
        DedeField field;
        field.name = (*it)[1].str();
        const std::string attributes = (*it)[2].str();
        for (boost::sregex_iterator at(attributes.begin(), attributes.end(), attribute), none; at != none;
             ++at) {
            const std::string name = ascii_lower((*at)[1].str());
            const std::string value = (*at)[2].str();
            if (name == "type") field.type = value;
            if (name == "itemname") field.label = value;
            if (name == "default") field.options = value;
            if (name == "autofield") field.added = value == "1";
        }
        const bool named_before =
            std::ranges::any_of(fields, [&](const DedeField& f) { return f.name == field.name; });
        if (!named_before) fields.push_back(std::move(field));
    }
    return fields;
}

bool addon_base_column(std::string_view column) {
    const std::string lower = ascii_lower(column);
    return std::ranges::find(kBaseColumns, lower) != kBaseColumns.end();
}

}  // namespace dede
