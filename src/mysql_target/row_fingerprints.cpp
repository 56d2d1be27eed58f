#include "mysql_target/row_fingerprints.h"

#include <charconv>
#include <vector>

#include "mysql_target/target_connection.h"
#include "target_rows/migration_map.h"

namespace dede::mysql_target {

std::string fingerprint_expression(std::span<const std::string> columns) {
    // Each value hashed on its own: no separator to collide with, and no
    // concatenation of a long body that could pass the packet limit.
    std::string sql = "MD5(CONCAT(";
    for (std::size_t k = 0; k < columns.size(); ++k) {
        if (k > 0) sql += ", ";
        sql += "IFNULL(MD5(" + columns[k] + "), '-')";
    }
    return sql + "))";
}

std::map<std::int64_t, std::string> stored_fingerprints(SourceConnection& connection, std::string_view table,
                                                        std::span<const std::int64_t> ids) {
    std::map<std::int64_t, std::string> fingerprints;
    std::vector<std::string> columns;
    for (const MapTable& mapped : map_tables())
        if (mapped.table == table) columns = checked_columns(mapped, "t");
    if (columns.empty() || ids.empty()) return fingerprints;
    std::string select = "SELECT t.id, " + fingerprint_expression(columns) + " FROM " + std::string(table) +
                         " t WHERE t.id IN (";
    for (std::size_t k = 0; k < ids.size(); ++k) (k > 0 ? select += ',' : select) += std::to_string(ids[k]);
    select += ')';
    std::optional<ResultSet> result = query_target(connection, select);
    if (!result) return fingerprints;
    while (result->next_row()) {
        const std::string_view id = result->field_at(0);
        std::int64_t number = 0;
        std::from_chars(id.data(), id.data() + id.size(), number);
        fingerprints[number] = std::string(result->field_at(1));
    }
    return fingerprints;
}

}  // namespace dede::mysql_target
