#include "target_rows/map_entry.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "target_rows/target_row.h"

namespace dede {

namespace {
// An entry's columns, then the NuvokCMS fingerprint's.
constexpr std::array<std::string_view, 7> kFingerprintedMapColumns{
    "kind", "dede_id", "nuvok_id", "fingerprint", "run_number", "run_time", kNuvokFingerprint};

constexpr std::array<std::string_view, 25> kContentChecked{
    "acode",       "scode",       "subscode",    "title",      "titlecolor", "subtitle",    "author",
    "source",      "outlink",     "date",        "ico",        "pics",       "content",     "enclosure",
    "keywords",    "description", "sorting",     "status",     "istop",      "isrecommend", "isheadline",
    "create_user", "update_user", "create_time", "update_time"};
constexpr std::array<std::string_view, 20> kCategoryChecked{
    "acode",       "mcode",   "pcode",       "scode",       "name",        "listtpl",    "contenttpl",
    "status",      "outlink", "subname",     "ico",         "pic",         "title",      "keywords",
    "description", "sorting", "create_user", "update_user", "create_time", "update_time"};
constexpr std::array<std::string_view, 10> kLinkChecked{
    "acode",   "gid",         "name",        "link",        "logo",
    "sorting", "create_user", "update_user", "create_time", "update_time"};

// Categories and links by their kind; every other kind (content, pages) is a row of zq_content.
const std::array<MapTable, 3> kMapTables{MapTable{"zq_content_sort", kCategoryChecked},
                                         MapTable{"zq_link", kLinkChecked},
                                         MapTable{"zq_content", kContentChecked}};
}  // namespace

std::string_view map_table_statement() {
    return "CREATE TABLE IF NOT EXISTS dede2nuvok_map ("
           "kind VARCHAR(64) NOT NULL, dede_id BIGINT NOT NULL, nuvok_id BIGINT NOT NULL, "
           "fingerprint VARCHAR(16) NOT NULL, run_number INT NOT NULL, run_time VARCHAR(19) NOT NULL, "
           "nuvok_fingerprint VARCHAR(32) NOT NULL DEFAULT '', "
           "PRIMARY KEY (kind, dede_id)) "
           // MySQL runs what this comment holds and SQLite skips it: the map is
           // MyISAM like NuvokCMS's own tables. Its entries follow their rows
           // anyway, and a transactional table would flush its log for every entry.
           "/*! ENGINE=MyISAM */";
}

std::string_view map_upgrade_statement() {
    return "ALTER TABLE dede2nuvok_map ADD COLUMN nuvok_fingerprint VARCHAR(32) NOT NULL DEFAULT ''";
}

std::span<const MapTable> map_tables() { return kMapTables; }

const MapTable& map_table_of(std::string_view kind) {
    if (kind == kMapCategory) return kMapTables[0];
    if (kind == kMapLink) return kMapTables[1];
    return kMapTables[2];
}

std::string map_kinds_in(const MapTable& table, const std::function<std::string(std::string_view)>& quoted) {
    if (table.table == kMapTables[0].table) return "kind = " + quoted(kMapCategory);
    if (table.table == kMapTables[1].table) return "kind = " + quoted(kMapLink);
    return "kind NOT IN (" + quoted(kMapCategory) + ", " + quoted(kMapLink) + ")";
}

InsertRow map_entry_row(const MapEntry& entry, std::int64_t inserted_id,
                        std::optional<std::string> nuvok_fingerprint) {
    const std::int64_t nuvok_id = entry.nuvok_id.value_or(inserted_id);
    InsertRow row{kMapTable,
                  kFingerprintedMapColumns,
                  {entry.kind, std::to_string(entry.dede_id), std::to_string(nuvok_id), entry.fingerprint,
                   std::to_string(entry.run_number), entry.run_time},
                  true};
    // Without it the column keeps its default, which marks the entry as not yet fingerprinted.
    if (nuvok_fingerprint) {
        row.values.push_back(std::move(*nuvok_fingerprint));
    } else {
        row.columns = row.columns.first(row.values.size());
    }
    return row;
}

std::vector<std::string> checked_columns(const MapTable& table, std::string_view alias) {
    std::vector<std::string> columns;
    columns.reserve(table.checked.size());
    for (std::string_view column : table.checked)
        columns.push_back(std::string(alias) + "." + std::string(column));
    return columns;
}

std::string fingerprinted_entry_statement(
    const InsertRow& entry, const std::function<std::string(std::string_view)>& value,
    const std::function<std::string(std::span<const std::string>)>& fingerprint) {
    const MapTable& table = map_table_of(entry.values.at(0));
    std::string sql = insert_head(InsertRow{entry.table, kFingerprintedMapColumns, {}, entry.replace}) + "(";
    for (const std::string& text : entry.values) sql += value(text) + ",";
    // A row that is not there leaves the fingerprint empty, as the pass does.
    return sql + "COALESCE((SELECT " + fingerprint(checked_columns(table, "t")) + " FROM " +
           std::string(table.table) + " t WHERE t.id = " + value(entry.values.at(2)) + "), ''))";
}

namespace {
// FNV-1a over the values, each closed by a byte no text holds, so that
// moving text from one value to the next changes it too.
constexpr std::uint64_t kFnvStart = 14695981039346656037ULL;
constexpr std::uint64_t kFnvPrime = 1099511628211ULL;

std::uint64_t fnv_add(std::uint64_t hash, std::string_view text) {
    for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * kFnvPrime;
    return hash;
}

std::string hash_text(std::uint64_t hash) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}
}  // namespace

std::string fingerprint_of(std::span<const std::string_view> values) {
    std::uint64_t hash = kFnvStart;
    for (std::string_view value : values) hash = fnv_add(hash, value) * kFnvPrime;  // the closing 0
    return hash_text(hash);
}

std::string fingerprint(const StagingList& list, std::size_t row, std::optional<std::size_t> ignored) {
    std::vector<std::string_view> cells;
    cells.reserve(list.column_count());
    for (std::size_t column = 0; column < list.column_count(); ++column)
        if (column != ignored) cells.push_back(list.cell(row, column));
    return fingerprint_of(cells);
}

std::vector<std::string> fingerprints(const StagingList& list, std::optional<std::size_t> ignored) {
    // Each byte waits for the hash of the one before, so one row goes no
    // faster than the multiplier; four rows at a time keep it busy.
    constexpr std::size_t kLanes = 4;
    std::vector<std::string> result;
    result.reserve(list.row_count());
    std::size_t first = 0;
    for (; first + kLanes <= list.row_count(); first += kLanes) {
        std::uint64_t hash[kLanes] = {kFnvStart, kFnvStart, kFnvStart, kFnvStart};
        for (std::size_t column = 0; column < list.column_count(); ++column) {
            if (column == ignored) continue;
            std::string_view cell[kLanes];
            std::size_t common = std::string_view::npos;
            for (std::size_t k = 0; k < kLanes; ++k) {
                cell[k] = list.cell(first + k, column);
                common = std::min(common, cell[k].size());
            }
            for (std::size_t i = 0; i < common; ++i)
                for (std::size_t k = 0; k < kLanes; ++k)
                    hash[k] = (hash[k] ^ static_cast<unsigned char>(cell[k][i])) * kFnvPrime;
            for (std::size_t k = 0; k < kLanes; ++k)
                hash[k] = fnv_add(hash[k], cell[k].substr(common)) * kFnvPrime;
        }
        for (std::uint64_t value : hash) result.push_back(hash_text(value));
    }
    for (; first < list.row_count(); ++first) result.push_back(fingerprint(list, first, ignored));
    return result;
}

}  // namespace dede
