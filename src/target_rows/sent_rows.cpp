// The rows a run sent, recorded before their statement goes: on MySQL a row
// and its entry are two statements outside any transaction, so a kill or a
// lost answer between them leaves a row without its entry. The record is
// what tells such a row from one of NuvokCMS's own with the same values: a
// row is taken into the map only when the run recorded it as sent.

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "common/input_checks.h"
#include "common/text.h"
#include "target_rows/migration_map.h"
#include "target_rows/stored_text.h"

namespace dede {

namespace {

const std::string kSent(kSentTable);
const std::string kMap(kMapTable);

constexpr std::array<std::string_view, 11> kSentColumns{"slot",        "kind",       "dede_id", "nuvok_table",
                                                        "nuvok_id",    "above",      "key_a",   "key_b",
                                                        "fingerprint", "run_number", "run_time"};

// MySQL runs what the comment holds: MyISAM like the map, and NuvokCMS's own
// character set, so that the names compare with its rows' as stored.
constexpr std::string_view kCreateSent =
    "CREATE TABLE IF NOT EXISTS dede2nuvok_sent ("
    "slot INT NOT NULL PRIMARY KEY, kind VARCHAR(64) NOT NULL, dede_id BIGINT NOT NULL, "
    "nuvok_table VARCHAR(64) NOT NULL, nuvok_id BIGINT NOT NULL, above BIGINT NOT NULL, "
    "key_a TEXT NOT NULL, key_b MEDIUMTEXT NOT NULL, fingerprint VARCHAR(16) NOT NULL, "
    "run_number INT NOT NULL, run_time VARCHAR(19) NOT NULL) "
    "/*! ENGINE=MyISAM DEFAULT CHARSET=utf8 */";

// The rows of one INSERT of many rows that name their ids go as one record of
// the statement (a row each would cost the run as much as the map's entries
// again): its nuvok_id is kPacked, and key_b holds a line per row, "NuvokCMS
// id, DedeCMS id, fingerprint, category code" apart by tabs.
constexpr std::int64_t kPacked = -1;
constexpr char kField = '\t', kLine = '\n';

// The value the row gives `column`; nothing when it has none.
const std::string* value_of(const InsertRow& row, std::string_view column) {
    for (std::size_t i = 0; i < row.columns.size() && i < row.values.size(); ++i)
        if (row.columns[i] == column) return &row.values[i];
    return nullptr;
}

}  // namespace

std::string_view sent_table_statement() { return kCreateSent; }

namespace {

// The rows as one record, when they name their ids and are of one kind.
std::optional<std::string> packed(std::span<const SentRow> rows) {
    if (rows.size() < 2) return std::nullopt;
    std::string lines;
    for (const SentRow& sent : rows) {
        const MapTable& table = map_table_named(sent.row.table);
        const std::string* id = value_of(sent.row, table.key);
        const std::string* code = value_of(sent.row, table.keys.front());
        if (!id || sent.entry.kind != rows.front().entry.kind || sent.row.table != rows.front().row.table)
            return std::nullopt;
        const std::string own_code = code ? *code : std::string();
        if (own_code.find_first_of("\t\n") != std::string::npos) return std::nullopt;
        lines += *id + kField + std::to_string(sent.entry.dede_id) + kField + sent.entry.fingerprint +
                 kField + own_code + kLine;
    }
    return lines;
}

}  // namespace

std::string MigrationMap::sent_statement(std::span<const SentRow> rows, const ValueQuote& value,
                                         const ValueQuote& stored, int first_slot) {
    std::string sql = "REPLACE INTO " + kSent + " (";
    for (std::size_t k = 0; k < kSentColumns.size(); ++k) (k ? sql += ", " : sql) += kSentColumns[k];
    sql += ") VALUES ";
    if (const auto lines = packed(rows)) {
        const MapEntry& entry = rows.front().entry;
        return sql + "(" + std::to_string(first_slot) + ", " + value(entry.kind) + ", 0, " +
               value(rows.front().row.table) + ", " + std::to_string(kPacked) + ", 0, '', " + value(*lines) +
               ", '', " + std::to_string(entry.run_number) + ", " + value(entry.run_time) + ")";
    }
    for (std::size_t slot = 0; slot < rows.size(); ++slot) {
        const MapEntry& entry = rows[slot].entry;
        const InsertRow& row = rows[slot].row;
        const MapTable& table = map_table_named(row.table);
        // An item's values row names its item: its id is known before it lands.
        const std::string* id = value_of(row, table.key);
        const std::string table_name(row.table);
        // A row without its own id lands above what its table holds now.
        const std::string above = id ? "0" : "(SELECT COALESCE(MAX(id), 0) FROM " + table_name + ")";
        std::array<std::string, 2> keys;
        for (std::size_t k = 0; k < keys.size() && k < table.keys.size(); ++k)
            if (const std::string* key = value_of(row, table.keys[k])) keys[k] = *key;
        if (slot > 0) sql += ", ";
        sql += "(" + std::to_string(first_slot + static_cast<int>(slot)) + ", " + value(entry.kind) + ", " +
               std::to_string(entry.dede_id) + ", " + value(table_name) + ", " +
               std::to_string(id ? text_to_int(*id) : 0) + ", " + above + ", " + stored(keys[0]) + ", " +
               stored(keys[1]) + ", " + value(entry.fingerprint) + ", " + std::to_string(entry.run_number) +
               ", " + value(entry.run_time) + ")";
    }
    return sql;
}

std::string MigrationMap::sent_above_condition(const MapEntry& entry, const ValueQuote& value) {
    return "id > (SELECT COALESCE(MAX(above), 0) FROM " + kSent + " WHERE kind = " + value(entry.kind) +
           " AND dede_id = " + std::to_string(entry.dede_id) + ")";
}

std::optional<TextRows> MigrationMap::packed_rows(const std::string& table, std::string_view code_column,
                                                  const std::string& unnamed) {
    const auto records = target_.select("SELECT kind, run_number, run_time, key_b FROM " + kSent +
                                        " WHERE nuvok_table = " + quoted(table) +
                                        " AND nuvok_id = " + std::to_string(kPacked));
    if (!records) return std::nullopt;
    TextRows found;  // as the other lookups give them: kind, DedeCMS id, fingerprint, run, time, id
    for (const auto& record : *records) {
        // NuvokCMS id -> DedeCMS id, fingerprint, category code.
        std::map<std::string, std::array<std::string, 3>> sent;
        std::string ids;
        for (std::size_t at = 0; at < record.at(3).size();) {
            const std::size_t end = std::min(record.at(3).find(kLine, at), record.at(3).size());
            const std::string line = record.at(3).substr(at, end - at);
            at = end + 1;
            std::array<std::string, 4> fields;
            for (std::size_t k = 0, from = 0; k < fields.size() && from <= line.size(); ++k) {
                const std::size_t to =
                    k + 1 < fields.size() ? std::min(line.find(kField, from), line.size()) : line.size();
                fields[k] = line.substr(from, to - from);
                from = to + 1;
            }
            if (!is_whole_number(fields[0])) continue;
            sent[fields[0]] = {fields[1], fields[2], fields[3]};
            (ids.empty() ? ids : ids += ',') += fields[0];
        }
        if (ids.empty()) continue;
        const std::string key = row_key(map_table_named(table), "t");
        const auto rows = target_.select("SELECT " + key + ", t." + std::string(code_column) + " FROM " +
                                         table + " t WHERE " + key + " IN (" + ids + ") AND " + unnamed);
        if (!rows) return std::nullopt;
        for (const auto& row : *rows) {
            const auto it = sent.find(row.at(0));
            if (it == sent.end() || shown_text(row.at(1)) != it->second[2]) continue;
            found.push_back(
                {record.at(0), it->second[0], it->second[1], record.at(1), record.at(2), row.at(0)});
        }
    }
    return found;
}

std::optional<std::int64_t> MigrationMap::take_in_sent() {
    const auto count = target_.select("SELECT count(*) FROM " + kSent);
    // A map made before the table (or by a dry run) has sent nothing.
    if (!count) return target_.lost() ? std::nullopt : std::optional<std::int64_t>(0);
    if (count->empty() || count->front().empty() || text_to_int(count->front().front()) == 0) return 0;
    std::int64_t taken = 0;
    for (const MapTable& table : map_tables()) {
        const auto exists = target_.select(target_.table_exists_statement(table.table));
        if (!exists) return std::nullopt;
        if (exists->empty() || exists->front().empty() || exists->front().front() == "0") continue;
        const std::string name(table.table);
        std::string same_keys;
        for (std::size_t k = 0; k < table.keys.size() && k < 2; ++k)
            same_keys += " AND t." + std::string(table.keys[k]) + " = s.key_" + (k == 0 ? "a" : "b");
        // No entry names it, whichever item: a row the map gives to another is not this one.
        const std::string unnamed =
            row_key(table, "t") + " NOT IN (SELECT nuvok_id FROM " + kMap + " WHERE " + kinds_in(name) + ")";
        const std::string head = "SELECT s.kind, s.dede_id, s.fingerprint, s.run_number, s.run_time, ";
        const std::string where = " WHERE s.nuvok_table = " + quoted(name);
        // At the id it was sent with (its code the same), or the first row above
        // what the table held then that has its names.
        const auto at_ids =
            target_.select(head + row_key(table, "t") + " FROM " + kSent + " s JOIN " + name + " t ON " +
                           row_key(table, "t") + " = s.nuvok_id AND t." + std::string(table.keys.front()) +
                           " = s.key_a" + where + " AND s.nuvok_id > 0 AND " + unnamed);
        const auto above =
            target_.select(head + "(SELECT MIN(" + row_key(table, "t") + ") FROM " + name + " t WHERE " +
                           row_key(table, "t") + " > s.above" + same_keys + " AND " + unnamed + ") FROM " +
                           kSent + " s" + where + " AND s.nuvok_id = 0");
        const auto in_statements = packed_rows(name, table.keys.front(), unnamed);
        if (!at_ids || !above || !in_statements) return std::nullopt;
        std::set<std::int64_t> rows;
        for (const TextRows* found : {&*at_ids, &*above, &*in_statements}) {
            for (const auto& row : *found) {
                const std::int64_t id = text_to_int(row.at(5));
                if (row.at(5).empty() || !rows.insert(id).second) continue;
                MapEntry entry{
                    row.at(0), text_to_int(row.at(1)), row.at(2), text_to_int(row.at(3)), row.at(4), id};
                // Taken in by the site the map reads, whose run sent it (none chosen: named by the next run).
                entry.site = site_ > 0 ? site_ : 0;
                const ValueQuote value = [this](std::string_view text) { return quoted(text); };
                if (!target_.execute(fingerprinted_entry_statement(
                        entry_row(entry, id), table, value, [this](std::span<const std::string> columns) {
                            return target_.fingerprint_sql(columns);
                        })))
                    return std::nullopt;
                ++taken;
            }
        }
    }
    if (!target_.execute("DELETE FROM " + kSent)) return std::nullopt;
    return taken;
}

}  // namespace dede
