/*
 * Builds a SELECT from the values of an INSERT whose answer was lost and returns the id of the row
 * it finds, if any. The ids passed to written() are kept as a highest id per table, and landed()
 * uses that as a lower bound when a row has neither an id nor usable map keys. So written() has to
 * follow each row that went in, before a later one is looked for.
 */
#include "mysql_target/landed_row.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <span>
#include <string_view>

#include "mysql_target/target_connection.h"
#include "mysql_target/value_literal.h"
#include "source/source_connection.h"
#include "target_rows/migration_map.h"

namespace dede::mysql_target {

namespace {

// The columns that name a row of the whole-site run whose id is not known before it lands.
std::span<const std::string_view> key_columns(std::string_view table) {
    for (const MapTable& mapped : map_tables())
        if (mapped.table == table) return mapped.keys;
    // Empty for a table the map does not list, which sends landed() on to compare all values.
    return {};
}

// "column = value" for each of `columns` that the row holds.
std::string matching(const InsertRow& row, std::span<const std::string_view> columns) {
    std::string condition;
    for (std::size_t i = 0; i < row.columns.size() && i < row.values.size(); ++i) {
        if (std::find(columns.begin(), columns.end(), row.columns[i]) == columns.end()) continue;
        if (!condition.empty()) condition += " and ";
        (condition += row.columns[i]) += '=';
        // The literal form the INSERT itself is sent with, so the comparison is against the value
        // as sent.
        condition += stored_literal(row.values[i]);
    }
    return condition;
}

}  // namespace

void LandedRows::written(const PlannedRow& row, std::uint64_t id) {
    const auto* insert = std::get_if<InsertRow>(&row.statement);
    if (!insert) return;
    std::int64_t& last = last_id_[std::string(insert->table)];
    // The highest id stays even when a row with a lower one is written later: 41 then 17 leaves
    // 41.
    last = std::max(last, static_cast<std::int64_t>(id));
}

std::optional<std::int64_t> LandedRows::landed(SourceConnection& connection, const PlannedRow& row) const {
    const auto* insert = std::get_if<InsertRow>(&row.statement);
    if (!insert || insert->replace) return std::nullopt;
    const std::string table(insert->table);
    std::string condition;
    if (const std::array<std::string_view, 1> id{"id"}; !matching(*insert, id).empty()) {
        condition = matching(*insert, id);
    } else if (row.map_entry && !key_columns(table).empty()) {
        // Above what the table held when it was sent: a row of NuvokCMS's own
        // with the same names lies below.
        condition = matching(*insert, key_columns(table)) + " and " +
                    MigrationMap::unmapped_condition(row.map_entry->kind, value_literal) + " and " +
                    MigrationMap::sent_above_condition(*row.map_entry, value_literal);
    } else {
        // After a row written at 41 this ends in "id>41", so an equal row written earlier is not
        // taken for this one.
        condition = matching(*insert, insert->columns);
        const auto last = last_id_.find(table);
        condition += " and id>" + std::to_string(last == last_id_.end() ? 0 : last->second);
    }
    std::optional<ResultSet> found = query_target(
        connection, "select id from " + table + " where " + condition + " order by id desc limit 1");
    // A failed query gives the same answer as no match.
    if (!found || !found->first_row()) return std::nullopt;
    const std::string_view id = found->field_at(0);
    std::int64_t number = 0;
    std::from_chars(id.data(), id.data() + id.size(), number);
    return number;
}

}  // namespace dede::mysql_target
