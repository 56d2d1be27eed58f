#include "mysql_target/row_fingerprints.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

#include "common/sha256.h"
#include "mysql_target/target_connection.h"
#include "target_rows/migration_map.h"
#include "target_rows/stored_text.h"

namespace dede::mysql_target {

namespace {

// zq_content's checked columns that MySQL gives back in a form of its own:
// its DATETIME and INT columns; its CHAR columns drop trailing blanks.
constexpr std::array<std::string_view, 3> kTimeColumns{"date", "create_time", "update_time"};
constexpr std::array<std::string_view, 1> kNumberColumns{"sorting"};

bool all_digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether the server gives the value back as it was sent.
bool comes_back_as_sent(std::string_view column, std::string_view value) {
    const auto among = [column](const auto& columns) {
        return std::find(columns.begin(), columns.end(), column) != columns.end();
    };
    if (among(kTimeColumns))
        return value.size() == 19 && value[4] == '-' && value[7] == '-' && value[10] == ' ' &&
               value[13] == ':' && value[16] == ':' && all_digits(value.substr(0, 4)) &&
               all_digits(value.substr(5, 2)) && all_digits(value.substr(8, 2)) &&
               all_digits(value.substr(11, 2)) && all_digits(value.substr(14, 2)) &&
               all_digits(value.substr(17, 2));
    if (among(kNumberColumns)) return all_digits(value) && (value.size() == 1 || value.front() != '0');
    return value.empty() || value.back() != ' ';
}

}  // namespace

std::string fingerprint_expression(std::span<const std::string> columns) {
    // Each value hashed on its own: no separator to collide with, and no
    // concatenation of a long body that could pass the packet limit.
    std::string sql = "MD5(CONCAT(";
    for (std::size_t k = 0; k < columns.size(); ++k) {
        if (k > 0) sql += ", ";
        // In MySQL one NULL argument makes the whole CONCAT NULL, so '-' stands in for it; no MD5
        // text equals it, which keeps NULL apart from an empty string.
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
    // Without ids the query would end in "IN ()", which MySQL rejects.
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
        // An id with no row gets no entry, so callers have to expect gaps.
        fingerprints[number] = std::string(result->field_at(1));
    }
    return fingerprints;
}

std::optional<std::string> sent_fingerprint(const InsertRow& row) {
    // The types above are zq_content's; the other tables' few rows are
    // fingerprinted by the server.
    if (row.table != "zq_content") return std::nullopt;
    std::string digests;
    for (std::string_view column : map_table_named(row.table).checked) {
        const auto at = std::find(row.columns.begin(), row.columns.end(), column);
        if (at == row.columns.end()) return std::nullopt;
        const std::string stored = stored_text(row.values[static_cast<std::size_t>(at - row.columns.begin())],
                                               StoredCharacters::three_bytes);
        if (!comes_back_as_sent(column, stored)) return std::nullopt;
        // As the expression: the digest of the digests of the values, one after the other.
        const std::string digest = md5_hex(stored);
        if (digest.empty()) return std::nullopt;
        digests += digest;
    }
    std::string fingerprint = md5_hex(digests);
    if (fingerprint.empty()) return std::nullopt;
    return fingerprint;
}

}  // namespace dede::mysql_target
