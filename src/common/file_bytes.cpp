#include "common/file_bytes.h"

#include <array>
#include <fstream>

namespace dede {

std::optional<std::string> read_file_bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    // Stream reads (not a stream-buffer iterator) turn a read error, such as
    // reading a folder, into a bad stream instead of an exception.
    std::string bytes;
    std::array<char, 1 << 16> chunk;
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

}  // namespace dede
