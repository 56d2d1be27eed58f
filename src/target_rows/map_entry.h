#pragma once
// The migration map, dede2nuvok_map: one entry per row the whole-site run
// wrote, naming the DedeCMS row it came from, the NuvokCMS row it became and
// a fingerprint of the DedeCMS values it was built from, and one of the
// NuvokCMS row as it stood once the run had written it. Resume, verification,
// rollback and later runs read it to tell a migrated row from any other row at
// the same place, and a row changed in NuvokCMS from one as written. Both
// targets create and fill it with the same statements.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/staging_list.h"

namespace dede {

inline constexpr std::string_view kMapTable = "dede2nuvok_map";

// The map's kinds besides the content kinds, which go under their step's name.
inline constexpr std::string_view kMapCategory = "category";
inline constexpr std::string_view kMapPage = "page";
inline constexpr std::string_view kMapLink = "link";

// The entry a written row gets; its NuvokCMS id is the row's own, which the
// writer learns when the row is written.
struct MapEntry {
    std::string kind;
    std::int64_t dede_id = 0;  // a friend link's own id in flink
    std::string fingerprint;
    std::int64_t run_number = 0;
    std::string run_time;
    // Set when the row keeps an id it already has (a row rewritten in place);
    // otherwise the id the row gets when it is inserted.
    std::optional<std::int64_t> nuvok_id{};
};

// Creates the map when it is missing; valid for SQLite and MySQL alike.
std::string_view map_table_statement();
// The column that holds the fingerprint of the NuvokCMS row as written; a map
// made by an earlier version lacks it and gets it with map_upgrade_statement().
inline constexpr std::string_view kNuvokFingerprint = "nuvok_fingerprint";
std::string_view map_upgrade_statement();

// The NuvokCMS table of a map kind, and the columns whose values say that a
// row was changed in NuvokCMS: not the id, not the columns later steps of the
// run write (tags, the detail URL's file name), not the counters the site
// itself moves (visits, likes).
struct MapTable {
    std::string_view table;
    std::span<const std::string_view> checked;
};
const MapTable& map_table_of(std::string_view kind);
std::span<const MapTable> map_tables();
// The kinds of the map whose rows live in `table`, as an SQL condition on
// the map's `kind` column; `quoted` renders a text as a literal.
std::string map_kinds_in(const MapTable& table, const std::function<std::string(std::string_view)>& quoted);

// The checked columns of `table` as `alias.column`, for a fingerprint expression.
std::vector<std::string> checked_columns(const MapTable& table, std::string_view alias);

struct InsertRow;
// The entry as a row of the map; it replaces an older entry of the same item.
// `inserted_id` is the id the row was inserted at, unless the entry names one.
// `nuvok_fingerprint`, when taken as the row is written, saves taking it
// afterwards; without it, or empty, it is taken at the end of the step.
InsertRow map_entry_row(const MapEntry& entry, std::int64_t inserted_id,
                        std::optional<std::string> nuvok_fingerprint = std::nullopt);
// The statement of an entry (as map_entry_row gives it) that also takes the
// NuvokCMS fingerprint of the row it names, as that row stands when the
// statement runs: written just before it, the row is read where it already
// is, not in a pass over the whole table once the step ends. `value` renders
// the entry's values, then its NuvokCMS id once more; `fingerprint` is the
// target's fingerprint expression over the given columns.
std::string fingerprinted_entry_statement(
    const InsertRow& entry, const std::function<std::string(std::string_view)>& value,
    const std::function<std::string(std::span<const std::string>)>& fingerprint);

// A short, stable text for the values of one staging row: it changes when
// any cell does, but for the `ignored` one (a cell the query fills with the
// time it is read, which says nothing about the row).
std::string fingerprint(const StagingList& list, std::size_t row,
                        std::optional<std::size_t> ignored = std::nullopt);
// The same for a list of values (a NuvokCMS row's checked columns).
std::string fingerprint_of(std::span<const std::string_view> values);
// fingerprint() of every row of the list, in row order, several rows at once.
std::vector<std::string> fingerprints(const StagingList& list,
                                      std::optional<std::size_t> ignored = std::nullopt);

}  // namespace dede
