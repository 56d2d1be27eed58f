// Custom tags (mytag) and ad codes (myad): each name becomes one NuvokCMS
// label, under the name the converter gives the blocks that show it
// (label_name()). An entry of the map says a row is there; a label of that
// name outside the map is the site's own: it stays, and the DedeCMS row is
// named as a conflict.

#include <ctime>

#include "common/nuvok_names.h"
#include "common/text.h"
#include "common/time_text.h"
#include "site_run/step_tracker.h"
#include "site_run/steps/steps.h"
#include "source/site_queries.h"
#include "source/source_connection.h"
#include "target_rows/label_rows.h"
#include "target_rows/stored_text.h"

using namespace dede::step_kinds;

namespace dede::site_migration {

namespace {

struct NamedRow {
    std::int64_t id = 0;
    std::int64_t category = 0;  // typeid: 0 for every category
    std::string name;           // the label's
    std::string value;
    std::string description;
};

struct BlockTable {
    NamedBlock block;
    std::string_view table;
    std::string_view kind;
    std::string_view description_column;  // what the back office lists beside the label
};

constexpr BlockTable kMytag{NamedBlock::mytag, "mytag", kMapMytag, "tagname"};
constexpr BlockTable kMyad{NamedBlock::myad, "myad", kMapMyad, "adname"};

// The body DedeCMS shows now: a row with a time window shows its expiry
// text outside the window.
std::string shown_body(const ResultSet& row, std::int64_t now) {
    const bool windowed = text_to_int(row.field_text("timeset")) == 1;
    const auto start =
        static_cast<std::int64_t>(static_cast<std::uint32_t>(text_to_int(row.field_text("starttime"))));
    const auto end =
        static_cast<std::int64_t>(static_cast<std::uint32_t>(text_to_int(row.field_text("endtime"))));
    if (windowed && (now < start || now > end)) return std::string(row.field_text("expbody"));
    return std::string(row.field_text("normbody"));
}

// Every row, those meant for every category first (typeid 0), then by
// category and id: the first row of a name is the one its label gets.
std::optional<std::vector<NamedRow>> read_rows(StepHelpers& helpers, const BlockTable& table) {
    std::optional<ResultSet> result = helpers.context().source.select(
        "SELECT aid, typeid, tagname, timeset, starttime, endtime, normbody, expbody, " +
        std::string(table.description_column) + " FROM " + helpers.prefix() + std::string(table.table) +
        " ORDER BY typeid, aid");
    if (!result) return std::nullopt;
    const std::int64_t now = std::time(nullptr);
    std::vector<NamedRow> rows;
    for (bool more = result->first_row(); more; more = result->next_row()) {
        std::string description(result->field_text(table.description_column));
        if (description.empty()) description = result->field_text("tagname");
        rows.push_back({text_to_int(result->field_text("aid")), text_to_int(result->field_text("typeid")),
                        label_name(table.block, result->field_text("tagname")), shown_body(*result, now),
                        std::move(description)});
    }
    return rows;
}

bool stream_labels(StepHelpers& helpers, StepTracker& tracker, const BlockTable& table) {
    const auto rows = read_rows(helpers, table);
    if (!rows) return helpers.source_lost();
    const auto mapped = helpers.mapped(table.kind);
    // The site's own labels: those no entry of the map names.
    const auto existing = helpers.context().target.select(
        "SELECT name FROM zq_label WHERE " +
        MigrationMap::unmapped_condition(table.kind, [&helpers](std::string_view text) {
            return helpers.context().target.value_text(text);
        }));
    if (!mapped || !existing) return helpers.target_unanswered();
    std::set<std::string> held;
    for (const auto& row : *existing) held.insert(shown_text(row.at(0)));
    std::map<std::string, const NamedRow*> named;  // the row each label was made from
    for (const NamedRow& row : *rows) {
        if (helpers.stopping()) return false;
        if (const auto first = named.find(row.name); first != named.end()) {
            helpers.fail(tracker, row.id,
                         "与ID为" + std::to_string(first->second->id) + "的同名标记只能写成一个标签「" +
                             row.name + "」（NuvokCMS的标签不分栏目），本条栏目" +
                             std::to_string(row.category) + "专用的内容未迁移");
            continue;
        }
        named.emplace(row.name, &row);
        const std::string_view values[] = {row.name, row.value, row.description};
        MapEntry entry = helpers.map_entry(table.kind, row.id, fingerprint_of(values));
        const auto label = [&row] {
            return label_row(row.name, row.value, row.description, current_time_text());
        };
        const std::string item = "标签：" + row.name;
        if (const auto it = mapped->find(row.id); it != mapped->end()) {
            if (!helpers.mapped_item(
                    tracker, it->second, std::move(entry),
                    [&label]() -> std::optional<InsertRow> { return label(); }, RowKind::link,
                    std::to_string(row.id), item, row.id))
                return false;
            continue;
        }
        // Two labels of one name would leave which one a page shows to chance.
        if (held.contains(row.name)) {
            helpers.fail(tracker, row.id, "NUVOKCMS中已有同名标签「" + row.name + "」（网站自己的），未覆盖");
            continue;
        }
        if (!helpers.write(tracker, {label(), std::to_string(row.id), std::move(entry)}, RowKind::link, item,
                           row.id))
            return false;
    }
    return true;
}

Step named_block_step(StepHelpers& helpers, const BlockTable& table) {
    return {.count = helpers.source_count("SELECT count(*) AS n FROM " + helpers.prefix() +
                                          std::string(table.table)),
            .stream = [&helpers, &table](StepTracker& tracker) {
                return stream_labels(helpers, tracker, table);
            }};
}

}  // namespace

Step labels_step(StepHelpers& helpers) { return named_block_step(helpers, kMytag); }
Step ad_labels_step(StepHelpers& helpers) { return named_block_step(helpers, kMyad); }

}  // namespace dede::site_migration
