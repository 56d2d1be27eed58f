// The extended fields themselves: for each NuvokCMS model, one zq_extfield
// row per field its DedeCMS models added, with the column in zq_content_ext
// that holds the items' values (made when the table lacks it; NuvokCMS's own
// fields of other models may share one). A field is already there when the
// map names it; a field of the same model and name outside the map is the
// site's own, which takes the values when it is of the same type and stays
// outside the map; of another type it is a conflict.

#include <memory>

#include "common/text.h"
#include "site_run/extended_fields_read.h"
#include "site_run/step_tracker.h"
#include "site_run/steps/steps.h"
#include "target_rows/extended_fields.h"
#include "target_rows/stored_text.h"

using namespace dede::step_kinds;

namespace dede::site_migration {

namespace {

// What the count read, for the stream to write.
struct Fields {
    std::optional<std::vector<KindFields>> kinds;
};

std::int64_t field_count(const std::vector<KindFields>& kinds) {
    std::set<std::string> keys;
    for (const KindFields& kind : kinds)
        for (const ExtendedField& field : kind.fields) keys.insert(field.key);
    return static_cast<std::int64_t>(keys.size());
}

bool stream_fields(StepHelpers& helpers, StepTracker& tracker, Fields& read) {
    if (!read.kinds) read.kinds = read_extended_fields(helpers);
    if (!read.kinds) return helpers.source_lost();
    TargetWriter& target = helpers.context().target;
    const auto mapped = helpers.mapped(kMapExtField);
    const auto defined =
        target.select("SELECT mcode, name, type, id FROM zq_extfield WHERE " +
                      MigrationMap::unmapped_condition(kMapExtField, [&target](std::string_view text) {
                          return target.value_text(text);
                      }));
    const auto columns = target.select(target.column_names_statement("zq_content_ext"));
    if (!mapped || !defined || !columns) return helpers.target_unanswered();
    std::map<std::string, std::pair<std::string, std::int64_t>> held;  // key -> type, id
    for (const auto& row : *defined)
        held.try_emplace(shown_text(row.at(0)) + ":" + shown_text(row.at(1)), shown_text(row.at(2)),
                         text_to_int(row.at(3)));
    std::set<std::string> present;
    for (const auto& row : *columns) present.insert(ascii_lower(row.at(0)));
    std::set<std::string> done;
    for (const KindFields& kind : *read.kinds) {
        for (const ExtendedField& field : kind.fields) {
            if (helpers.stopping()) return false;
            if (!done.insert(field.key).second) continue;  // another model of the same NuvokCMS model
            const std::string named = "字段" + field.dede.name + "（" + field.dede.label + "）";
            if (!field.rule) {
                helpers.fail(tracker, field.id,
                             named + "的类型" + field.dede.type + "在NuvokCMS中没有对应的类型，未迁移");
                continue;
            }
            if (!field.column) {
                helpers.fail(tracker, field.id, named + "的名称超过NuvokCMS扩展字段名的30个字符，未迁移");
                continue;
            }
            const std::string type = std::to_string(field.rule->nuvok_type);
            const std::string_view values[] = {kind.mcode, *field.column, type, field.dede.options,
                                               field.dede.label};
            MapEntry entry = helpers.map_entry(kMapExtField, field.id, fingerprint_of(values));
            const auto row = [&] { return extfield_row(kind.mcode, *field.column, field.dede, *field.rule); };
            const std::string item = "扩展字段：" + *field.column;
            if (const auto it = mapped->find(field.id); it != mapped->end()) {
                if (!helpers.mapped_item(
                        tracker, it->second, std::move(entry),
                        [&row]() -> std::optional<InsertRow> { return row(); }, RowKind::link, *field.column,
                        item, field.id))
                    return false;
                continue;
            }
            if (const auto there = held.find(field.key); there != held.end()) {
                if (there->second.first != type) {
                    helpers.fail(tracker, field.id,
                                 "NUVOKCMS的模型" + kind.mcode + "中已有扩展字段" + *field.column +
                                     "，类型不同，" + named + "未迁移");
                } else {
                    // NuvokCMS's own field of the model takes the values; it stays its own.
                    tracker.add_already_there();
                }
                continue;
            }
            if (!present.contains(ascii_lower(*field.column))) {
                if (!target.execute("ALTER TABLE zq_content_ext ADD COLUMN " + *field.column + " " +
                                    std::string(target.extended_field_column(field.rule->nuvok_type)) +
                                    " NULL")) {
                    if (target.lost()) return helpers.target_lost();
                    helpers.fail(tracker, field.id, named + "的列无法建立：" + target.error());
                    continue;
                }
                present.insert(ascii_lower(*field.column));
            }
            if (!helpers.write(tracker, {row(), *field.column, std::move(entry)}, RowKind::link, item,
                               field.id))
                return false;
        }
    }
    return true;
}

}  // namespace

Step fields_step(StepHelpers& helpers) {
    auto read = std::make_shared<Fields>();
    return {
        .count = [&helpers, read]() -> std::optional<std::int64_t> {
            read->kinds = read_extended_fields(helpers);
            if (!read->kinds) return std::nullopt;
            return field_count(*read->kinds);
        },
        .stream = [&helpers, read](StepTracker& tracker) { return stream_fields(helpers, tracker, *read); }};
}

}  // namespace dede::site_migration
