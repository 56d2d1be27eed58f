/*
 * Turns digest bytes into lower-case hex, high half first: the byte 0x3F becomes "3f".
 */
#include "common/sha256.h"

namespace dede {

std::string hex_text(const unsigned char* bytes, std::size_t size) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (std::size_t i = 0; i < size; ++i) {
        hex += kHex[bytes[i] >> 4];
        hex += kHex[bytes[i] & 0xF];
    }
    return hex;
}

}  // namespace dede
