/*
 * Runs the kind and then each file's name and bytes through one SHA-256, structure files before
 * data files; folders are left out, so a moved backup keeps its hash.
 */
#include "source_backup/content_hash.h"

#include <fstream>
#include <memory>
#include <vector>

#include "common/sha256.h"

namespace dede::backup_source {

namespace {
bool add_file(Sha256& hash, const std::filesystem::path& file) {
    // The name counts: DedeCMS names each data file after its table.
    const std::string name = file.filename().string();
    // The extra byte is the string's closing NUL, which keeps name and content apart: "ab" with
    // "c" differs from "a" with "bc".
    hash.add(std::string_view(name.data(), name.size() + 1));
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::vector<char> piece(std::size_t{1} << 20);
    // The last, short read fails yet still delivers bytes, hence `gcount`.
    while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0)
        hash.add(std::string_view(piece.data(), static_cast<std::size_t>(in.gcount())));
    return !in.bad();
}
}  // namespace

std::string content_hash(const BackupFiles& files, const std::string& kind) {
    Sha256 hash;
    if (!hash.ok()) return {};
    hash.add(std::string_view(kind.data(), kind.size() + 1));
    for (const auto* list : {&files.structure, &files.data})
        for (const std::filesystem::path& file : *list)
            if (!add_file(hash, file)) return {};
    return hash.hex();
}

}  // namespace dede::backup_source
