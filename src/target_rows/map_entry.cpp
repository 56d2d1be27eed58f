/*
 * Hashes the values of a row into a fixed-length text that can be compared later, and packs lists
 * of values into one text and back. The one-row and the many-row hash must give the same text for
 * the same cells, so a change to the hashing steps has to be made in both.
 */
#include "target_rows/map_entry.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace dede {

namespace {
// FNV-1a over the values, each closed by a byte no text holds, so that
// moving text from one value to the next changes it too.
constexpr std::uint64_t kFnvStart = 14695981039346656037ULL;
constexpr std::uint64_t kFnvPrime = 1099511628211ULL;

std::uint64_t fnv_add(std::uint64_t hash, std::string_view text) {
    for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * kFnvPrime;
    return hash;
}

// Sixteen hex digits with leading zeros and the closing NUL fill the 17 bytes.
std::string hash_text(std::uint64_t hash) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}
}  // namespace

std::string fingerprint_of(std::span<const std::string_view> values) {
    std::uint64_t hash = kFnvStart;
    // XOR with a 0 byte changes nothing, so the closing byte is the multiplication alone. It sets
    // "ab", "c" apart from "a", "bc".
    for (std::string_view value : values) hash = fnv_add(hash, value) * kFnvPrime;  // the closing 0
    return hash_text(hash);
}

std::string fingerprint(const StagingList& list, std::size_t row, std::optional<std::size_t> ignored) {
    std::vector<std::string_view> cells;
    cells.reserve(list.column_count());
    // An empty `ignored` is unequal to every column number, so no cell is left out then.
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
            // The four cells go in step up to the shortest, then each is finished alone: lengths
            // 3, 5, 4 and 9 share 3 bytes.
            for (std::size_t i = 0; i < common; ++i)
                for (std::size_t k = 0; k < kLanes; ++k)
                    hash[k] = (hash[k] ^ static_cast<unsigned char>(cell[k][i])) * kFnvPrime;
            for (std::size_t k = 0; k < kLanes; ++k)
                hash[k] = fnv_add(hash[k], cell[k].substr(common)) * kFnvPrime;
        }
        for (std::uint64_t value : hash) result.push_back(hash_text(value));
    }
    // The zero to three rows left over go one by one; ten rows make two rounds of four and two
    // here.
    for (; first < list.row_count(); ++first) result.push_back(fingerprint(list, first, ignored));
    return result;
}

// The values "ab" and "" give "2:ab0:".
std::string packed_values(std::span<const std::string> values) {
    std::string packed;
    for (const std::string& value : values) packed += std::to_string(value.size()) + ':' + value;
    return packed;
}

// An empty text gives an empty list, not a failure.
std::optional<std::vector<std::string>> unpacked_values(std::string_view packed) {
    std::vector<std::string> values;
    while (!packed.empty()) {
        const std::size_t colon = packed.find(':');
        std::size_t size = 0;
        if (colon == std::string_view::npos) return std::nullopt;
        const auto [end, error] = std::from_chars(packed.data(), packed.data() + colon, size);
        // The digits must run right up to the colon and the size must fit in what follows, so the
        // substr() and remove_prefix() below stay inside the text.
        if (colon == 0 || error != std::errc() || end != packed.data() + colon ||
            size > packed.size() - colon - 1)
            return std::nullopt;
        values.emplace_back(packed.substr(colon + 1, size));
        packed.remove_prefix(colon + 1 + size);
    }
    return values;
}

}  // namespace dede
