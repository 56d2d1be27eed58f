#pragma once
// An entry of the migration map (target_rows/migration_map.h, which holds
// all of the map's SQL) as a writer gets it with its row, and the DedeCMS
// fingerprint: a short, stable text of the values a row was built from.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/staging_list.h"

namespace dede {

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
    // The NuvokCMS table of its row, as its step declares it; empty: that of
    // its kind among the standard steps.
    std::string_view table{};
    // The values of its row's checked columns before the run set them, as
    // packed_values() gives them, when the run rewrote a row that was there
    // before it (the site's settings); empty: the run made the row.
    std::string replaced{};
    // The number of the DedeCMS site it came from, in the map's header.
    std::int64_t site = 0;
};

// Values as one text and back (each as its length, ':' and its bytes), so
// that any text, empty or holding any byte, comes back as it was. Nothing
// when the text is not such a packing.
std::string packed_values(std::span<const std::string> values);
std::optional<std::vector<std::string>> unpacked_values(std::string_view packed);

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
