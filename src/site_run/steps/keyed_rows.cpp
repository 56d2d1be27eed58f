#include "site_run/steps/keyed_rows.h"

#include "common/text.h"
#include "site_run/step_tracker.h"
#include "source/site_queries.h"
#include "source/source_connection.h"

namespace dede::site_migration {

bool keyed_batches(StepHelpers& helpers, const std::string& select, std::string_view key,
                   const std::function<bool(ResultSet&, const std::string& keys)>& batch) {
    RunContext& c = helpers.context();
    const std::string joiner = select.find(" WHERE ") == std::string::npos ? " WHERE " : " AND ";
    const std::string column(key);
    std::int64_t after = -1;
    while (true) {
        if (helpers.stopping()) return false;
        std::optional<ResultSet> rows =
            c.source.select(select + joiner + column + " > " + std::to_string(after) + " ORDER BY " + column +
                            " LIMIT " + std::to_string(c.batch_size));
        if (!rows) return helpers.source_lost();
        if (rows->row_count() == 0) return true;
        std::string keys;
        for (bool more = rows->first_row(); more; more = rows->next_row()) {
            (keys.empty() ? keys : keys += ',') += std::string(rows->field_text(column));
            after = text_to_int(rows->field_text(column));
        }
        if (!batch(*rows, keys)) return false;
    }
}

bool place_row(StepHelpers& helpers, StepTracker& tracker,
               const std::map<std::int64_t, StepHelpers::Mapped>& mapped, KeyedRow row) {
    const std::int64_t id = row.entry.dede_id;
    if (const auto it = mapped.find(id); it != mapped.end())
        return helpers.mapped_item(tracker, it->second, std::move(row.entry), row.row, RowKind::other,
                                   std::to_string(id), row.item, id);
    if (row.held) {
        helpers.conflict(tracker, id);
        return true;
    }
    std::optional<InsertRow> values = row.row();
    if (!values) return true;
    return helpers.write(tracker, {std::move(*values), std::to_string(id), std::move(row.entry)},
                         RowKind::other, row.item, id);
}

bool has_rows(const StepTracker& tracker) { return tracker.step().total > 0; }

std::function<std::optional<std::int64_t>()> table_count(StepHelpers& helpers, std::string_view table,
                                                         std::string_view where) {
    return helpers.source_count("SELECT count(*) AS n FROM " + helpers.prefix() + std::string(table) +
                                (where.empty() ? "" : " WHERE " + std::string(where)));
}

bool has_table(const StepHelpers& helpers, std::string_view table) {
    const auto tables = helpers.context().source.number(
        "SELECT count(*) AS n FROM information_schema.tables WHERE table_schema = DATABASE() AND table_name "
        "= '" +
        helpers.prefix() + std::string(table) + "'");
    return tables && *tables > 0;
}

}  // namespace dede::site_migration
