// The items' values of the extended fields: one zq_content_ext row per
// migrated item that has a value, at the item's NuvokCMS id. The item's
// addon rows in id batches; a value NuvokCMS cannot hold fails the item's
// row with the field and why. Pictures and files a value names follow like
// the body's. A row is already there when the map names it; a row of the
// item outside the map is a conflict (two rows would list the item twice).

#include <memory>
#include <set>

#include "common/text.h"
#include "site_files/file_addresses.h"
#include "site_run/extended_fields_read.h"
#include "site_run/site_categories.h"
#include "site_run/step_tracker.h"
#include "site_run/steps/steps.h"
#include "source/site_queries.h"
#include "source/source_connection.h"
#include "target_rows/extended_fields.h"
#include "target_rows/stored_text.h"

using namespace dede::step_kinds;

namespace dede::site_migration {

namespace {

// The fields of one kind that get a column, and the columns as rows name them.
struct KindColumns {
    const KindFields* kind = nullptr;
    std::vector<const ExtendedField*> fields;
    std::vector<std::string> names;  // "contentid", then each field's column
    std::map<std::string, std::map<std::string, std::string>> enum_names;  // field -> code -> name
};

struct Values {
    std::optional<std::vector<KindFields>> kinds;
    // The column lists rows were written with; rows keep views of them.
    std::set<std::vector<std::string_view>> shapes;
};

// `defined`: the fields NuvokCMS has, as model, column and type; a field the
// fields step could not make is not among them, and that step named it.
KindColumns columns_of(StepHelpers& helpers, const KindFields& kind, const std::set<std::string>& defined) {
    KindColumns columns{&kind, {}, {"contentid"}, {}};
    for (const ExtendedField& field : kind.fields) {
        if (!field.rule || !field.column ||
            !defined.contains(field.key + ":" + std::to_string(field.rule->nuvok_type)))
            continue;
        columns.fields.push_back(&field);
        columns.names.push_back(*field.column);
        if (field.rule->form != ValueForm::enum_code) continue;
        // Without sys_enum the codes stay as they are.
        auto names = helpers.context().source.select("SELECT evalue, ename FROM " + helpers.prefix() +
                                                     "sys_enum WHERE egroup = '" + field.dede.name + "'");
        auto& codes = columns.enum_names[field.dede.name];
        if (names)
            for (bool more = names->first_row(); more; more = names->next_row())
                codes[std::string(names->field_text("evalue"))] = names->field_text("ename");
    }
    return columns;
}

std::string selected_fields(const KindColumns& columns) {
    std::string list = "aid";
    for (const ExtendedField* field : columns.fields) list += ", `" + field->dede.name + "`";
    return list;
}

bool stream_kind(StepHelpers& helpers, StepTracker& tracker, Values& state, const KindColumns& columns) {
    RunContext& c = helpers.context();
    const ContentKind& kind = *columns.kind->kind;
    std::int64_t after = 0;
    while (true) {
        if (helpers.stopping()) return false;
        auto batch = c.source.select("SELECT " + selected_fields(columns) + " FROM " + kind.addon_table +
                                     " WHERE aid > " + std::to_string(after) + " ORDER BY aid LIMIT " +
                                     std::to_string(c.batch_size));
        if (!batch) return helpers.source_lost();
        if (batch->row_count() == 0) return true;
        std::string ids;
        for (bool more = batch->first_row(); more; more = batch->next_row()) {
            after = text_to_int(batch->field_text("aid"));
            (ids.empty() ? ids : ids += ',') += std::to_string(after);
        }
        const auto items = helpers.map().items_of(ids);
        const auto mapped = helpers.mapped(kMapFieldValues, ids);
        if (!items || !mapped) return helpers.target_unanswered();
        std::string nuvok_ids;
        for (const auto& [dede, nuvok] : *items)
            (nuvok_ids.empty() ? nuvok_ids : nuvok_ids += ',') += std::to_string(nuvok);
        std::set<std::int64_t> held;  // items that have a values row
        if (!nuvok_ids.empty()) {
            const auto rows = c.target.select("SELECT contentid FROM zq_content_ext WHERE contentid IN (" +
                                              nuvok_ids + ")");
            if (!rows) return helpers.target_unanswered();
            for (const auto& row : *rows) held.insert(text_to_int(row.at(0)));
        }
        for (bool more = batch->first_row(); more; more = batch->next_row()) {
            const std::int64_t id = text_to_int(batch->field_text("aid"));
            const auto item = items->find(id);
            if (item == items->end()) continue;  // not migrated: its own step names it
            const site_files::FileReference reference{kind.name, id};
            std::vector<std::string_view> names{columns.names.front()};
            std::vector<std::string> values{std::to_string(item->second)};
            std::string failure;
            for (std::size_t k = 0; k < columns.fields.size(); ++k) {
                const ExtendedField& field = *columns.fields[k];
                const auto codes = columns.enum_names.find(field.dede.name);
                const ValueContext context{c.source.settings().zone_seconds,
                                           codes == columns.enum_names.end() ? nullptr : &codes->second};
                FieldValue value = extended_value(batch->field_text(field.dede.name), *field.rule, context);
                if (!value.error.empty() && failure.empty())
                    failure = "字段" + field.dede.name + "（" + field.dede.label + "）：" + value.error;
                if (value.value.empty()) continue;
                if (c.files && field.rule->form == ValueForm::html)
                    value.value = c.files->body(value.value, reference);
                if (c.files &&
                    (field.rule->form == ValueForm::picture || field.rule->form == ValueForm::file))
                    value.value = c.files->field(value.value, reference);
                names.push_back(columns.names[k + 1]);
                values.push_back(std::move(value.value));
            }
            if (!failure.empty()) {
                helpers.fail(tracker, id, failure);
                continue;
            }
            if (values.size() == 1) continue;  // nothing to hold
            std::vector<std::string_view> taken_from(names.begin(), names.end());
            taken_from.insert(taken_from.end(), values.begin() + 1, values.end());
            MapEntry entry = helpers.map_entry(kMapFieldValues, id, fingerprint_of(taken_from));
            entry.nuvok_id = item->second;
            const auto& shape = *state.shapes.insert(std::move(names)).first;
            const InsertRow row{"zq_content_ext", shape, std::move(values)};
            const std::string named = "原内容ID为：" + std::to_string(id);
            if (const auto it = mapped->find(id); it != mapped->end()) {
                if (!helpers.mapped_item(
                        tracker, it->second, std::move(entry),
                        [&row]() -> std::optional<InsertRow> { return row; }, RowKind::content,
                        std::to_string(id), named, id))
                    return false;
                continue;
            }
            if (held.contains(item->second)) {
                helpers.fail(tracker, id, "NUVOKCMS中该内容已有不是本次迁移写入的扩展字段值，未覆盖");
                continue;
            }
            if (!helpers.write(tracker, {row, std::to_string(id), std::move(entry)}, RowKind::content, named,
                               id))
                return false;
        }
    }
}

bool stream_values(StepHelpers& helpers, StepTracker& tracker, Values& state) {
    if (!state.kinds) state.kinds = read_extended_fields(helpers);
    if (!state.kinds) return helpers.source_lost();
    TargetWriter& target = helpers.context().target;
    const auto fields = target.select("SELECT mcode, name, type FROM zq_extfield");
    if (!fields) return helpers.target_unanswered();
    std::set<std::string> defined;
    for (const auto& row : *fields)
        defined.insert(shown_text(row.at(0)) + ":" + shown_text(row.at(1)) + ":" + shown_text(row.at(2)));
    for (const KindFields& kind : *state.kinds) {
        const KindColumns columns = columns_of(helpers, kind, defined);
        if (columns.fields.empty()) continue;
        if (!stream_kind(helpers, tracker, state, columns)) return false;
    }
    // Items without a value hold no row: the step's total is what it took.
    tracker.set_total(tracker.step().done);
    return true;
}

}  // namespace

Step field_values_step(StepHelpers& helpers) {
    auto state = std::make_shared<Values>();
    return {.count = [&helpers, state]() -> std::optional<std::int64_t> {
                state->kinds = read_extended_fields(helpers);
                if (!state->kinds) return std::nullopt;
                std::int64_t rows = 0;
                for (const KindFields& kind : *state->kinds) {
                    const auto count = helpers.context().source.number("SELECT count(*) AS n FROM " +
                                                                       kind.kind->addon_table);
                    if (!count) return std::nullopt;
                    rows += *count;
                }
                return rows;
            },
            .stream = [&helpers,
                       state](StepTracker& tracker) { return stream_values(helpers, tracker, *state); }};
}

}  // namespace dede::site_migration
