#include "common/file_bytes.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace dede {
namespace {

constexpr std::size_t kChunk = 1 << 16;

}  // namespace

std::optional<std::string> read_file_bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    // Stream reads (not a stream-buffer iterator) turn a read error, such as
    // reading a folder, into a bad stream instead of an exception.
    std::string bytes;
    std::array<char, kChunk> chunk;
    while (file.read(chunk.data(), chunk.size()) || file.gcount() > 0) {
        bytes.append(chunk.data(), static_cast<std::size_t>(file.gcount()));
        if (!file) break;
    }
    if (file.bad()) return std::nullopt;
    return bytes;
}

bool write_file_bytes(const std::string& path, std::string_view bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Buffered bytes reach the disk only on close: a full disk shows there.
    file.close();
    return !file.fail();
}

CopyOutcome copy_file_bytes(const std::string& from, const std::string& to) {
    std::ifstream source(from, std::ios::binary);
    if (!source) return CopyOutcome::unreadable;
    // Opening the target would empty the source when both are one file.
    std::error_code error;
    if (std::filesystem::equivalent(from, to, error)) return CopyOutcome::copied;
    std::ofstream target(to, std::ios::binary | std::ios::trunc);
    if (!target) return CopyOutcome::not_written;
    std::array<char, kChunk> chunk;
    while (source.read(chunk.data(), chunk.size()) || source.gcount() > 0) {
        if (!target.write(chunk.data(), source.gcount())) return CopyOutcome::not_written;
        if (!source) break;
    }
    target.close();
    if (source.bad()) {
        // A part of the file must not pass for a copy of it.
        std::remove(to.c_str());
        return CopyOutcome::unreadable;
    }
    return target.fail() ? CopyOutcome::not_written : CopyOutcome::copied;
}

}  // namespace dede
