/*
 * Computes SHA-256 in pieces and MD5 in one go through Windows' CNG. Any failure in the
 * constructor or in add drops state_, after which add does nothing and hex gives empty text.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>

#include "common/sha256.h"

namespace dede {

struct Sha256::State {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    ~State() {
        // The hash goes before the algorithm it was made from.
        if (hash) BCryptDestroyHash(hash);
        if (algorithm) BCryptCloseAlgorithmProvider(algorithm, 0);
    }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
    if (!BCRYPT_SUCCESS(
            BCryptOpenAlgorithmProvider(&state_->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) ||
        !BCRYPT_SUCCESS(BCryptCreateHash(state_->algorithm, &state_->hash, nullptr, 0, nullptr, 0, 0)))
        state_.reset();
}

Sha256::~Sha256() = default;

void Sha256::add(std::string_view bytes) {
    if (!state_) return;
    auto* data = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data()));
    // A piece that was not taken ends the hash, or hex would give the digest of only part of the
    // bytes.
    if (!BCRYPT_SUCCESS(BCryptHashData(state_->hash, data, static_cast<ULONG>(bytes.size()), 0)))
        state_.reset();
}

std::string Sha256::hex() {
    if (!state_) return {};
    unsigned char digest[32];
    // The size must be exactly the digest's, 32 bytes for SHA-256.
    if (!BCRYPT_SUCCESS(BCryptFinishHash(state_->hash, digest, sizeof digest, 0))) return {};
    return hex_text(digest, sizeof digest);
}

std::string md5_hex(std::string_view bytes) {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_MD5_ALGORITHM, nullptr, 0))) return {};
    BCRYPT_HASH_HANDLE hash = nullptr;
    unsigned char digest[16];
    auto* data = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data()));
    const bool made = BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0)) &&
                      BCRYPT_SUCCESS(BCryptHashData(hash, data, static_cast<ULONG>(bytes.size()), 0)) &&
                      BCRYPT_SUCCESS(BCryptFinishHash(hash, digest, sizeof digest, 0));
    // Reached after failure too; `hash` is still null if it was never created.
    if (hash) BCryptDestroyHash(hash);
    BCryptCloseAlgorithmProvider(algorithm, 0);
    return made ? hex_text(digest, sizeof digest) : std::string();
}

}  // namespace dede
