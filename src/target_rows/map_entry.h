#pragma once
// The migration map, dede2nuvok_map: one entry per row the whole-site run
// wrote, naming the DedeCMS row it came from, the NuvokCMS row it became and
// a fingerprint of the DedeCMS values it was built from. Resume, verification
// and later runs read it to tell a migrated row from any other row at the
// same place. Both targets create and fill it with the same statements.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

struct InsertRow;
// The entry as a row of the map; it replaces an older entry of the same item.
// `inserted_id` is the id the row was inserted at, unless the entry names one.
InsertRow map_entry_row(const MapEntry& entry, std::int64_t inserted_id);

// A short, stable text for the values of one staging row: it changes when
// any cell does, but for the `ignored` one (a cell the query fills with the
// time it is read, which says nothing about the row).
std::string fingerprint(const StagingList& list, std::size_t row,
                        std::optional<std::size_t> ignored = std::nullopt);

}  // namespace dede
