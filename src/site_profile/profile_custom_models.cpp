/*
 * Reads the [[custom_model]] tables of a profile into CustomModel values, one per table and in
 * file order. Each table's keys are checked first, then its name, its numbers and its optional
 * field mappings. Numbers may be written as TOML integers or as strings and are kept as text. The
 * first fault ends the reading through refuse, which does not return.
 */
#include <toml++/toml.h>

#include "common/input_checks.h"
#include "site_profile/profile_keys.h"
#include "site_profile/profile_reader.h"

namespace dede::site_profile {

namespace {

// "2,3, 4" as typed into a category-id box: blanks around ids and one
// trailing comma are allowed, and at least one id is needed (the window's
// box may be left blank; a profile's custom model names its categories).
bool is_id_list(std::string_view text) {
    const auto ids = id_list_for_sql(text);
    return ids && !ids->empty();
}

}  // namespace

void ProfileReader::read_custom_models(const Table& file, std::vector<CustomModel>& models) const {
    const toml::node* node = file.find("custom_model");
    if (!node) return;
    // This must come before as_array is dereferenced below, since any other kind of value would
    // give a null pointer there.
    if (!is_tables(*node)) refuse_type(file, "custom_model", *node, ValueKind::custom_model_tables);
    std::size_t number = 0;
    for (const toml::node& item : *node->as_array()) {
        // Counted from 1, so a fault in the second table is reported under "custom_model[2]".
        ++number;
        const Table table{item.as_table(), "custom_model[" + std::to_string(number) + "]",
                          line_of(item.source())};
        models.push_back(read_custom_model(table));
    }
}

// Accepts 17 and "17" alike. With id_list set it also takes an array, so [2, 3] becomes "2,3". A
// negative integer matches none of the branches and reaches the refusal at the end.
std::string ProfileReader::read_number_text(const Table& table, std::string_view key, bool id_list) const {
    const toml::node* node = table.find(key);
    if (!node) refuse_missing(table, key);
    if (node->is_integer() && node->as_integer()->get() >= 0)
        return std::to_string(node->as_integer()->get());
    if (id_list && node->is_array()) {
        std::string ids;
        for (const toml::node& item : *node->as_array()) {
            if (!item.is_integer() || item.as_integer()->get() < 0)
                refuse(line_of(item.source()), table.key_of(key), ProfileFault::category_ids);
            ids += (ids.empty() ? "" : ",") + std::to_string(item.as_integer()->get());
        }
        // An empty array is not accepted: it falls through to the final refusal, which asks for
        // category ids.
        if (!ids.empty()) return ids;
    }
    if (node->is_string()) {
        const std::string& text = node->as_string()->get();
        // The string is checked but returned as typed, so "2,3, 4" keeps its blank.
        if (id_list ? is_id_list(text) : all_digits(trim_blanks(text))) return text;
    }
    refuse(line_of(node->source()), table.key_of(key),
           id_list ? ProfileFault::expected_category_ids : ProfileFault::expected_number);
}

CustomModel ProfileReader::read_custom_model(const Table& table) const {
    refuse_unknown_keys(table, kCustomModelKeys);
    CustomModel model;
    read_required_string(table, "table", model.table);
    if (!is_sql_name(model.table))
        refuse(line_of(table.find("table")->source()), table.key_of("table"), ProfileFault::not_sql_name);
    model.channel = read_number_text(table, "channel", false);
    model.categories = read_number_text(table, "categories", true);
    const toml::node* fields = table.find("fields");
    if (!fields) return model;
    if (!is_tables(*fields)) refuse_type(table, "fields", *fields, ValueKind::custom_fields);
    const toml::array& list = *fields->as_array();
    // The fault is placed at the first mapping too many, index 3 for a limit of 3, which exists
    // because the size is greater than the limit. The wording of too_many_fields spells out
    // "three", so it has to change together with the limit.
    if (list.size() > kMaxCustomFields)
        refuse(line_of(list[kMaxCustomFields].source()), table.key_of("fields"),
               ProfileFault::too_many_fields);
    std::size_t number = 0;
    for (const toml::node& item : list) {
        ++number;
        const Table field{item.as_table(), table.key_of("fields") + "[" + std::to_string(number) + "]",
                          line_of(item.source())};
        refuse_unknown_keys(field, kCustomFieldKeys);
        CustomFieldMapping mapping;
        read_required_string(field, "field", mapping.field);
        read_string(field, "target", mapping.target);
        mapping.position = read_number_text(field, "position", false);
        model.fields.push_back(std::move(mapping));
    }
    return model;
}

}  // namespace dede::site_profile
