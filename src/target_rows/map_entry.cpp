#include "target_rows/map_entry.h"

#include <array>
#include <cstdio>

#include "target_rows/target_row.h"

namespace dede {

namespace {
constexpr std::array<std::string_view, 6> kMapColumns{"kind",        "dede_id",    "nuvok_id",
                                                      "fingerprint", "run_number", "run_time"};
}  // namespace

std::string_view map_table_statement() {
    return "CREATE TABLE IF NOT EXISTS dede2nuvok_map ("
           "kind VARCHAR(64) NOT NULL, dede_id BIGINT NOT NULL, nuvok_id BIGINT NOT NULL, "
           "fingerprint VARCHAR(16) NOT NULL, run_number INT NOT NULL, run_time VARCHAR(19) NOT NULL, "
           "PRIMARY KEY (kind, dede_id))";
}

InsertRow map_entry_row(const MapEntry& entry, std::int64_t inserted_id) {
    const std::int64_t nuvok_id = entry.nuvok_id.value_or(inserted_id);
    return InsertRow{kMapTable,
                     kMapColumns,
                     {entry.kind, std::to_string(entry.dede_id), std::to_string(nuvok_id), entry.fingerprint,
                      std::to_string(entry.run_number), entry.run_time},
                     true};
}

std::string fingerprint(const StagingList& list, std::size_t row, std::optional<std::size_t> ignored) {
    // FNV-1a over the cells, each closed by a byte no text holds, so that
    // moving text from one cell to the next changes it too.
    std::uint64_t hash = 14695981039346656037ULL;
    const auto add = [&hash](unsigned char byte) {
        hash ^= byte;
        hash *= 1099511628211ULL;
    };
    for (std::size_t column = 0; column < list.column_count(); ++column) {
        if (column != ignored)
            for (const char c : list.cell(row, column)) add(static_cast<unsigned char>(c));
        add(0);
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

}  // namespace dede
