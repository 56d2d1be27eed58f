/*
 * Builds the map's SQL as text, sends it through the one target and turns the text rows back into
 * numbers, sets and maps. A run first calls start_run(), which brings the tables up to date; the
 * static functions then give the entry for each row written, and record_fingerprints() fills in
 * the fingerprints still missing. A rollback goes from runs() to kinds_of_run(), run_entries() in
 * batches and remove_entries(). Lookups filter by the chosen site, and the step list decides which
 * table a kind belongs to. A lookup whose select fails gives an empty optional, so a failure is
 * not mistaken for an empty answer.
 */
#include "target_rows/migration_map.h"

#include <algorithm>
#include <array>

#include "common/text.h"

using namespace dede::step_kinds;

namespace dede {

namespace {

// An entry's columns, then the NuvokCMS fingerprint's.
constexpr std::array<std::string_view, 9> kFingerprintedMapColumns{
    "kind",     "dede_id",       "nuvok_id", "fingerprint",    "run_number",
    "run_time", kReplacedValues, "site",     kNuvokFingerprint};

// Strings and not views, since the statements below are joined with +.
const std::string kMap(kMapTable);
const std::string kNuvok(kNuvokFingerprint);

// The first value of a one-row answer as a number; 0 for no row.
std::int64_t first_number(const TextRows& rows) {
    return rows.empty() || rows.front().empty() ? 0 : text_to_int(rows.front().front());
}

}  // namespace

// Its schema.

std::optional<std::int64_t> MigrationMap::start_run() {
    // The upgrade comes first because the query below needs the map to exist.
    if (!upgrade()) return std::nullopt;
    const auto last = target_.select("SELECT max(run_number) FROM " + kMap);
    if (!last) return std::nullopt;
    // After a last run 7 this gives 8. The number is not reserved: until an entry is written with
    // it, another call gives the same one.
    return first_number(*last) + 1;
}

bool MigrationMap::upgrade() {
    // The statements come through a callback, so they are built only if prepare_map() asks for
    // them.
    if (!prepare_map(target_, [this] { return widened_fingerprints(); })) return false;
    // A probe that matches no row: it succeeds whenever the table is there, even when it is empty.
    if (target_.select("SELECT count(*) FROM " + std::string(kSentTable) + " WHERE 1 = 0")) return true;
    // A failed probe means a missing table only while the target still answers; after a lost
    // connection nothing is created.
    return !target_.lost() && target_.execute(sent_table_statement());
}

std::optional<std::vector<std::string>> MigrationMap::widened_fingerprints() {
    // Each statement may run again after a kill: a fingerprint already
    // taken over today's columns no longer matches the earlier columns.
    std::vector<std::string> statements;
    for (const MapTable* table : {&map_table_named("zq_content_sort"), &map_table_named("zq_content")}) {
        const std::span<const std::string_view> before = checked_before(*table);
        const auto exists = target_.select(target_.table_exists_statement(table->table));
        if (!exists) return std::nullopt;
        if (exists->empty() || exists->front().empty() || exists->front().front() == "0") continue;
        std::vector<std::string> earlier;
        for (std::string_view column : before) earlier.push_back("t." + std::string(column));
        // Where the row still matches the fingerprint over the earlier columns, the entry gets one
        // over today's columns. Where it does not, COALESCE keeps the old value, so a row edited
        // in NuvokCMS goes on reading as changed and is not quietly accepted.
        statements.push_back("UPDATE " + kMap + " SET " + kNuvok + " = COALESCE((SELECT " +
                             row_fingerprint_sql(*table, "t") + " FROM " + std::string(table->table) +
                             " t WHERE t.id = " + kMap + ".nuvok_id AND " + target_.fingerprint_sql(earlier) +
                             " = " + kMap + "." + kNuvok + "), " + kNuvok + ") WHERE " + kNuvok +
                             " <> '' AND " + kinds_in(table->table));
    }
    return statements;
}

std::optional<MigrationMap::Shape> MigrationMap::shape() {
    Shape shape;
    // A failed count is read as a missing map, which holds only if the target was not lost; hence
    // the check that follows.
    shape.exists = target_.select("SELECT count(*) FROM " + kMap).has_value();
    if (target_.lost()) return std::nullopt;
    shape.fingerprinted = shape.exists && map_has_column(target_, kNuvokFingerprint);
    shape.sited = shape.exists && map_has_column(target_, "site");
    if (target_.lost()) return std::nullopt;
    // The last upgrade step's column: a map that has it has every one.
    shape.current = shape.sited;
    return shape;
}

// Entries.

InsertRow MigrationMap::entry_row(const MapEntry& entry, std::int64_t inserted_id,
                                  std::optional<std::string> nuvok_fingerprint) {
    // An id the entry names wins over the one the insert gave.
    const std::int64_t nuvok_id = entry.nuvok_id.value_or(inserted_id);
    InsertRow row{
        kMapTable,
        kFingerprintedMapColumns,
        {entry.kind, std::to_string(entry.dede_id), std::to_string(nuvok_id), entry.fingerprint,
         std::to_string(entry.run_number), entry.run_time, entry.replaced, std::to_string(entry.site)},
        true};
    // Without it the column keeps its default, which marks the entry as not yet fingerprinted.
    if (nuvok_fingerprint) {
        row.values.push_back(std::move(*nuvok_fingerprint));
    } else {
        // The values decide how many columns are named: eight values leave the ninth column, the
        // fingerprint, out of the statement. The columns are a view of the constant array, so
        // shortening them here touches no other row.
        row.columns = row.columns.first(row.values.size());
    }
    return row;
}

std::string MigrationMap::fingerprinted_entry_statement(
    const InsertRow& entry, const MapTable& table, const ValueQuote& value,
    const std::function<std::string(std::span<const std::string>)>& fingerprint) {
    // Names all nine columns although `entry` must bring just eight values: the ninth is the
    // subselect added below. An entry that already holds its fingerprint would give one value too
    // many.
    std::string sql = insert_head(InsertRow{entry.table, kFingerprintedMapColumns, {}, entry.replace}) + "(";
    for (const std::string& text : entry.values) sql += value(text) + ",";
    // A row that is not there leaves the fingerprint empty, as the pass does.
    return sql + "COALESCE((SELECT " + fingerprint(checked_columns(table, "t")) + " FROM " +
           std::string(table.table) + " t WHERE " + row_key(table, "t") + " = " + value(entry.values.at(2)) +
           "), ''))";
}

// Looks at the entries of every site, since a row taken by another site's entry is taken all the
// same.
std::string MigrationMap::unmapped_condition(std::string_view kind, const ValueQuote& value) {
    return "id not in (select nuvok_id from " + kMap + " where kind=" + value(kind) + ")";
}

// Lookups.

std::optional<std::map<std::int64_t, MigrationMap::Mapped>> MigrationMap::mapped(
    std::string_view kind, std::string_view table, const std::string& dede_ids) {
    // The inner join drops entries whose row is gone, which is what makes an item count as not
    // migrated here.
    std::string statement = "SELECT m.dede_id, m.nuvok_id, m.fingerprint FROM " + kMap + " m JOIN " +
                            std::string(table) + " t ON " + row_key(map_table_named(table), "t") +
                            " = m.nuvok_id WHERE m.kind = " + quoted(kind) + of_site("m");
    if (!dede_ids.empty()) statement += " AND m.dede_id in (" + dede_ids + ")";
    const auto rows = target_.select(statement);
    if (!rows) return std::nullopt;
    std::map<std::int64_t, Mapped> entries;
    // Keyed by DedeCMS id alone: should two rows share one, which reading every site at once
    // permits, the later row wins.
    for (const auto& row : *rows) entries[text_to_int(row.at(0))] = {text_to_int(row.at(1)), row.at(2)};
    return entries;
}

// Unlike in mapped(), `dede_ids` must hold at least one number, and the `fingerprint` given back
// is the NuvokCMS one taken at writing, not the DedeCMS one. An entry is changed when that
// fingerprint differs from the one computed from the row now.
std::optional<std::map<std::int64_t, MigrationMap::Mapped>> MigrationMap::checked(
    std::string_view kind, const std::string& dede_ids) {
    const MapTable& table = table_of(kind);
    const auto rows =
        target_.select("SELECT m.dede_id, m.nuvok_id, m." + kNuvok + ", " + row_fingerprint_sql(table, "t") +
                       " FROM " + kMap + " m JOIN " + std::string(table.table) + " t ON " +
                       row_key(table, "t") + " = m.nuvok_id WHERE m.kind = " + quoted(kind) + of_site("m") +
                       " AND m.dede_id in (" + dede_ids + ")");
    if (!rows) return std::nullopt;
    std::map<std::int64_t, Mapped> entries;
    // An entry the run has not fingerprinted yet (a kill before) is taken as unchanged.
    for (const auto& row : *rows)
        entries[text_to_int(row.at(0))] = {text_to_int(row.at(1)), row.at(2),
                                           !row.at(2).empty() && row.at(2) != row.at(3)};
    return entries;
}

std::optional<std::set<std::int64_t>> MigrationMap::items_at_own_ids(const std::string& ids) {
    // Content kinds are found by exclusion, as those no fixed step claims. This leaves out a fixed
    // kind even when its rows live in the content table.
    const auto rows =
        target_.select("SELECT nuvok_id FROM " + kMap + " WHERE nuvok_id in (" + ids +
                       ") AND nuvok_id = dede_id AND kind NOT IN (" + fixed_kinds() + ")" + of_site());
    if (!rows) return std::nullopt;
    std::set<std::int64_t> items;
    for (const auto& row : *rows) items.insert(text_to_int(row.at(0)));
    return items;
}

std::optional<std::map<std::int64_t, std::int64_t>> MigrationMap::items_of(const std::string& dede_ids) {
    // The content table is taken as the last of map_tables(), here and wherever back() is used, so
    // that table must stay last in the list.
    const auto rows = target_.select("SELECT m.dede_id, m.nuvok_id FROM " + kMap + " m JOIN " +
                                     std::string(map_tables().back().table) +
                                     " t ON t.id = m.nuvok_id WHERE m.dede_id in (" + dede_ids +
                                     ") AND m.kind NOT IN (" + fixed_kinds() + ")" + of_site("m"));
    if (!rows) return std::nullopt;
    std::map<std::int64_t, std::int64_t> items;
    for (const auto& row : *rows) items[text_to_int(row.at(0))] = text_to_int(row.at(1));
    return items;
}

std::optional<std::map<std::int64_t, std::string>> MigrationMap::category_codes() {
    const auto rows = target_.select("SELECT m.dede_id, s.scode FROM " + kMap +
                                     " m JOIN zq_content_sort s ON s.id = m.nuvok_id WHERE m.kind = " +
                                     quoted(kMapCategory) + of_site("m"));
    if (!rows) return std::nullopt;
    std::map<std::int64_t, std::string> codes;
    for (const auto& row : *rows) codes[text_to_int(row.at(0))] = row.at(1);
    return codes;
}

// Wider than items_of(): kinds_in() also lets through fixed kinds whose rows live in the content
// table.
std::string MigrationMap::mapped_content_condition() const {
    return "id in (SELECT nuvok_id FROM " + kMap + " WHERE " + kinds_in(map_tables().back().table) +
           of_site() + ")";
}

std::optional<std::vector<std::string>> MigrationMap::content_kinds() {
    // Asks the map and not the step list, so a kind without an entry for the chosen site does not
    // appear.
    const auto rows = target_.select("SELECT DISTINCT kind FROM " + kMap + " WHERE " +
                                     kinds_in(map_tables().back().table) + of_site());
    if (!rows) return std::nullopt;
    std::vector<std::string> kinds;
    for (const auto& row : *rows) kinds.push_back(row.at(0));
    return kinds;
}

std::optional<TextRows> MigrationMap::content_rows_of(const std::string& kind, std::string_view columns,
                                                      std::string_view condition, std::int64_t after,
                                                      std::size_t limit) {
    // Pages by key: the caller passes the last DedeCMS id it got as the next `after`. The limit
    // counts rows that passed `condition`, so a batch shorter than `limit` is the last. The
    // parentheses keep an OR inside `condition` from getting round the kind and `after` filters.
    return target_.select("SELECT m.dede_id, " + std::string(columns) + " FROM " + kMap + " m JOIN " +
                          std::string(map_tables().back().table) +
                          " t ON t.id = m.nuvok_id WHERE m.kind = " + quoted(kind) + of_site("m") +
                          " AND m.dede_id > " + std::to_string(after) + " AND (" + std::string(condition) +
                          ") ORDER BY m.dede_id LIMIT " + std::to_string(limit));
}

// Fingerprints.

std::string MigrationMap::row_fingerprint_sql(const MapTable& table, std::string_view alias) const {
    // Writing and comparing must go over the same columns in the same order; otherwise untouched
    // rows would read as changed.
    return target_.fingerprint_sql(checked_columns(table, alias));
}

bool MigrationMap::record_fingerprints() {
    // One statement for each table, as the checked columns differ. Only empty fingerprints are
    // filled: taking one again would hide an edit made since. That also lets a call that failed
    // halfway be repeated, going on with the entries still empty. Entries of every site are
    // covered.
    for (const MapTable& table : map_tables()) {
        // A table the target lacks (friend links where none were migrated)
        // holds no row to fingerprint; its failure must not leave the other
        // tables' entries without theirs.
        const auto exists = target_.select(target_.table_exists_statement(table.table));
        if (!exists) return false;
        if (exists->empty() || exists->front().empty() || exists->front().front() == "0") continue;
        // An entry whose row is gone keeps an empty fingerprint.
        if (!target_.execute("UPDATE " + kMap + " SET " + kNuvok + " = COALESCE((SELECT " +
                             row_fingerprint_sql(table, "t") + " FROM " + std::string(table.table) +
                             " t WHERE " + row_key(table, "t") + " = " + kMap + ".nuvok_id), '') WHERE " +
                             kNuvok + " = '' AND " + kinds_in(table.table)))
            return false;
    }
    return true;
}

bool MigrationMap::forget_reset_rows() {
    // The rows that stay are those outside the category and content tables
    // (friend links, labels, fields, the site's settings), but for the items'
    // extended values, which go with their items.
    std::string kept;
    // Sorts the fixed kinds: those of the category and content tables are left out of `kept` and
    // lose their entries, and the others are listed in it to stay.
    for (const step_kinds::StepFacts& step : steps_) {
        if (!step.mapped || step.content || step.table == "zq_content" || step.table == "zq_content_sort")
            continue;
        // These rows are found through their entries, so they must go before the entries are
        // deleted at the end. The kind stays out of `kept`, so its entries go then too.
        if (step.table == "zq_content_ext") {
            const auto exists = target_.select(target_.table_exists_statement(step.table));
            if (!exists) return false;
            if (first_number(*exists) != 0 &&
                !target_.execute("DELETE FROM zq_content_ext WHERE contentid IN (SELECT nuvok_id FROM " +
                                 kMap + " WHERE kind = " + quoted(step_kinds::map_kind_of(step)) + ")"))
                return false;
            continue;
        }
        (kept.empty() ? kept : kept += ", ") += quoted(step_kinds::map_kind_of(step));
    }
    // With no kind to keep there is nothing to count, and a made-up answer of 0 leads to the
    // DELETE without a condition. It also avoids an empty IN list.
    const auto staying =
        kept.empty() ? std::optional<TextRows>(TextRows{{"0"}})
                     : target_.select("SELECT count(*) FROM " + kMap + " WHERE kind IN (" + kept + ")");
    if (!staying) return false;
    // A DELETE without a condition empties the table at once, where one
    // with a condition removes entry after entry (minutes for a million).
    return target_.execute(
        "DELETE FROM " + kMap +
        (first_number(*staying) == 0 ? std::string() : " WHERE kind NOT IN (" + kept + ")"));
}

// The rollback's reading.

std::optional<std::vector<std::int64_t>> MigrationMap::runs() {
    // The condition that is always true is there because of_site() begins with AND and needs
    // something before it.
    const auto rows = target_.select("SELECT DISTINCT run_number FROM " + kMap + " WHERE 1 = 1" + of_site() +
                                     " ORDER BY run_number DESC");
    if (!rows) return std::nullopt;
    std::vector<std::int64_t> numbers;
    for (const auto& row : *rows) numbers.push_back(text_to_int(row.at(0)));
    return numbers;
}

std::optional<std::vector<std::string>> MigrationMap::kinds_of_run(std::int64_t run) {
    const auto rows = target_.select("SELECT DISTINCT kind FROM " + kMap +
                                     " WHERE run_number = " + std::to_string(run) + of_site());
    if (!rows) return std::nullopt;
    std::vector<std::string> kinds;
    for (const auto& row : *rows) kinds.push_back(row.at(0));
    // Stable, so kinds of equal rank keep the order the target gave them in.
    std::stable_sort(kinds.begin(), kinds.end(), [this](const std::string& a, const std::string& b) {
        return removal_rank(a) < removal_rank(b);
    });
    return kinds;
}

std::optional<std::vector<MigrationMap::RunEntry>> MigrationMap::run_entries(
    std::int64_t run, const std::string& kind, std::int64_t after, std::size_t limit, bool fingerprinted) {
    const MapTable& table = table_of(kind);
    // A map without the fingerprint column gets an empty literal in its place, so the statement
    // stays valid and the positions read below do not shift.
    const std::string written = fingerprinted ? "m." + kNuvok : "''";
    // Only a map that holds such entries has the replaced values' column.
    const step_kinds::StepFacts* step = step_kinds::step_of_map_kind(kind, steps_);
    const std::string replaced =
        step && step->restores ? "COALESCE(m." + std::string(kReplacedValues) + ", '')" : "''";
    // The left join keeps entries whose row is gone. For those the key column comes back empty,
    // and `row_there` is read from that, not from the fingerprint.
    const auto rows = target_.select(
        "SELECT m.dede_id, m.nuvok_id, " + written + ", " + row_fingerprint_sql(table, "t") + ", " +
        row_key(table, "t") + ", " + replaced + " FROM " + kMap + " m LEFT JOIN " + std::string(table.table) +
        " t ON " + row_key(table, "t") + " = m.nuvok_id WHERE m.run_number = " + std::to_string(run) +
        of_site("m") + " AND m.kind = " + quoted(kind) + " AND m.dede_id > " + std::to_string(after) +
        " ORDER BY m.dede_id LIMIT " + std::to_string(limit));
    if (!rows) return std::nullopt;
    std::vector<RunEntry> entries;
    for (const auto& row : *rows)
        entries.push_back({text_to_int(row.at(0)), text_to_int(row.at(1)), row.at(2), row.at(3),
                           !row.at(4).empty(), row.at(5)});
    return entries;
}

bool MigrationMap::remove_entries(std::int64_t run, const std::string& kind, const std::string& dede_ids) {
    // Removes entries only, not the rows they name. The run number is part of the condition, so an
    // item that a later run wrote again, and whose entry now bears that run's number, is left
    // alone.
    return target_.execute("DELETE FROM " + kMap + " WHERE run_number = " + std::to_string(run) + of_site() +
                           " AND kind = " + quoted(kind) + " AND dede_id IN (" + dede_ids + ")");
}

std::optional<std::int64_t> MigrationMap::entry_count() {
    const auto rows = target_.select("SELECT count(*) FROM " + kMap + " WHERE 1 = 1" + of_site());
    if (!rows) return std::nullopt;
    return first_number(*rows);
}

std::optional<std::vector<std::pair<std::string, std::int64_t>>> MigrationMap::entries_by_kind() {
    const auto rows = target_.select("SELECT kind, count(*) FROM " + kMap + " WHERE 1 = 1" + of_site() +
                                     " GROUP BY kind ORDER BY kind");
    if (!rows) return std::nullopt;
    std::vector<std::pair<std::string, std::int64_t>> counts;
    for (const auto& row : *rows) counts.emplace_back(row.at(0), text_to_int(row.at(1)));
    // The rows arrive sorted by name and the sort is stable, so kinds of equal rank stay in
    // alphabetical order.
    std::stable_sort(counts.begin(), counts.end(), [this](const auto& a, const auto& b) {
        return removal_rank(a.first) < removal_rank(b.first);
    });
    return counts;
}

int MigrationMap::removal_rank(std::string_view kind) const {
    const step_kinds::StepFacts* step = step_kinds::step_of_map_kind(kind, steps_);
    // A kind no fixed step is found for gets rank 1, so it is removed after any step ranked 0.
    return step ? step->removal_rank : 1;
}

// The kinds and their tables.

std::string MigrationMap::of_site(std::string_view alias) const {
    // No filter at all for every site, which also lets a map without the site column be read.
    if (site_ == kEverySite) return {};
    // Site 3 with alias m gives " AND m.site = 3". kNoSite gives site = -1, meant to match no
    // entry.
    return " AND " + (alias.empty() ? std::string() : std::string(alias) + ".") +
           "site = " + std::to_string(site_);
}

const MapTable& MigrationMap::table_of(std::string_view kind) const {
    const step_kinds::StepFacts* step = step_kinds::step_of_map_kind(kind, steps_);
    // A kind that belongs to no known step is taken for a content kind and looked up in the
    // content table.
    return map_table_named(step ? step->table : map_tables().back().table);
}

std::string MigrationMap::fixed_kinds(std::string_view table, bool in_table) const {
    std::string kinds;
    for (const step_kinds::StepFacts& step : steps_) {
        if (!step.mapped || step.content) continue;
        // With a table given, `in_table` picks the side: true keeps the kinds whose rows live
        // there, false keeps the others. Without a table every fixed kind is kept.
        if (!table.empty() && (step.table == table) != in_table) continue;
        (kinds.empty() ? kinds : kinds += ", ") += quoted(step_kinds::map_kind_of(step));
    }
    return kinds;
}

std::string MigrationMap::kinds_in(std::string_view table) const {
    // The content table holds every kind the others do not: the content kinds' names are the steps'.
    if (table == map_tables().back().table) {
        const std::string others = fixed_kinds(table, false);
        // An empty list would make NOT IN () and fail on MySQL. With nothing to exclude, every
        // kind belongs to the content table.
        return others.empty() ? "1 = 1" : "kind NOT IN (" + others + ")";
    }
    const std::string own = fixed_kinds(table, true);
    // A table no step writes to matches no entry, so an UPDATE built on this condition changes
    // nothing.
    return own.empty() ? "1 = 0" : "kind IN (" + own + ")";
}

}  // namespace dede
