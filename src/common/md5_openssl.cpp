/*
 * Hashes the bytes in one call to OpenSSL's digest interface and gives an empty text when that
 * call fails.
 */
#include <openssl/evp.h>

#include "common/md5.h"
#include "common/sha256.h"

namespace dede {

std::string md5_hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1) return {};
    return hex_text(digest, length);
}

}  // namespace dede
