/*
 * Computes the MD5 through Windows CNG: open the algorithm, create a hash, feed it, finish it.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>

#include "common/md5.h"
#include "common/sha256.h"

namespace dede {

std::string md5_hex(std::string_view bytes) {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    unsigned char digest[16];
    auto* data = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data()));
    // The chain stops at the first failure, and a handle not reached stays null, so the cleanup
    // below closes just what was opened, the hash before its algorithm.
    const bool made =
        BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_MD5_ALGORITHM, nullptr, 0)) &&
        BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0)) &&
        BCRYPT_SUCCESS(BCryptHashData(hash, data, static_cast<ULONG>(bytes.size()), 0)) &&
        BCRYPT_SUCCESS(BCryptFinishHash(hash, digest, sizeof digest, 0));
    if (hash) BCryptDestroyHash(hash);
    if (algorithm) BCryptCloseAlgorithmProvider(algorithm, 0);
    return made ? hex_text(digest, sizeof digest) : std::string();
}

}  // namespace dede
