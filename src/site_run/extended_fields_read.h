#pragma once
// The extended fields of the run's content kinds, as both steps of the
// extended fields read them from DedeCMS: for each kind, the fields its
// model's fieldset says a site added (autofield="1") that its addon table
// holds and its content row does not (a custom model's fields the profile
// maps into the row), with NuvokCMS's type and column name of each.

#include <optional>
#include <string>
#include <vector>

#include "source/model_fields.h"
#include "target_rows/extended_fields.h"

namespace dede::site_migration {

class StepHelpers;
struct ContentKind;

struct ExtendedField {
    DedeField dede;
    const FieldTypeRule* rule = nullptr;  // none: NuvokCMS has no type for it
    std::optional<std::string> column;    // none: NuvokCMS cannot hold its name
    std::string key;                      // model and column: one NuvokCMS field
    std::int64_t id = 0;                  // the key as the map's DedeCMS id
};

struct KindFields {
    const ContentKind* kind = nullptr;
    std::string mcode;  // the NuvokCMS model of the kind's categories
    std::vector<ExtendedField> fields;
};

// Nothing when the source did not answer.
[[nodiscard]] std::optional<std::vector<KindFields>> read_extended_fields(StepHelpers& helpers);

}  // namespace dede::site_migration
