#include "site_run/extended_fields_read.h"

#include <algorithm>
#include <array>

#include "common/input_checks.h"
#include "common/sha256.h"
#include "common/text.h"
#include "site_run/step_helpers.h"
#include "source/site_queries.h"
#include "source/source_connection.h"
#include "target_rows/category_rows.h"

namespace dede::site_migration {

namespace {

// What the built-in models' content rows hold already (the import buttons'
// body, description and lists), whatever a fieldset says of them.
constexpr std::array<std::string_view, 4> kHeldByContentRow{"body", "introduce", "imgurls", "softlinks"};

// A NuvokCMS field of a model is no DedeCMS row: its map id is a stable
// number of its key, within the 31 bits the map's ids are read in.
std::int64_t key_id(const std::string& key) {
    Sha256 hash;
    hash.add(key);
    return static_cast<std::int64_t>(std::stoull(hash.hex().substr(0, 8), nullptr, 16) & 0x7FFFFFFF);
}

bool held_by_row(const ContentKind& kind, std::string_view field) {
    const std::string lower = ascii_lower(field);
    if (kind.model)
        return std::ranges::any_of(kind.model->fields, [&](const site_profile::CustomFieldMapping& mapping) {
            return ascii_lower(mapping.field) == lower;
        });
    return std::ranges::find(kHeldByContentRow, lower) != kHeldByContentRow.end();
}

}  // namespace

std::optional<std::vector<KindFields>> read_extended_fields(StepHelpers& helpers) {
    SourceReader& source = helpers.context().source;
    std::vector<KindFields> all;
    for (const ContentKind& kind : helpers.site().content_kinds()) {
        if (kind.category_ids.empty() || !is_whole_number(kind.channel)) continue;
        auto model = source.select("SELECT fieldset FROM " + helpers.prefix() +
                                   "channeltype WHERE id = " + kind.channel);
        if (!model) return std::nullopt;
        const std::string fieldset = model->first_row() ? std::string(model->field_text("fieldset")) : "";
        auto columns = source.select("SHOW COLUMNS FROM " + kind.addon_table);
        if (!columns) return std::nullopt;
        std::vector<std::string> present;
        for (bool more = columns->first_row(); more; more = columns->next_row())
            present.push_back(ascii_lower(columns->field_text("Field")));
        KindFields fields{&kind, category_model_code(kind.channel, "0"), {}};
        for (DedeField& field : fieldset_fields(fieldset)) {
            // The fieldset may name a field its table lacks: it holds nothing.
            if (!field.added || addon_base_column(field.name) || held_by_row(kind, field.name) ||
                std::ranges::find(present, ascii_lower(field.name)) == present.end())
                continue;
            ExtendedField extended;
            extended.dede = std::move(field);
            extended.rule = field_type_rule(extended.dede.type);
            extended.column = extended_field_name(extended.dede.name);
            extended.key = fields.mcode + ":" + extended.column.value_or("ext_" + extended.dede.name);
            extended.id = key_id(extended.key);
            fields.fields.push_back(std::move(extended));
        }
        if (!fields.fields.empty()) all.push_back(std::move(fields));
    }
    return all;
}

}  // namespace dede::site_migration
