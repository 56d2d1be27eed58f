/*
 * Computes SHA-256 in pieces and MD5 in one call through OpenSSL. A hash that could not be started
 * leaves state_ null; add then does nothing and hex gives empty text.
 */
#include <openssl/evp.h>

#include "common/sha256.h"

namespace dede {

struct Sha256::State {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    ~State() { EVP_MD_CTX_free(context); }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
    if (!state_->context || EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr) != 1) state_.reset();
}

Sha256::~Sha256() = default;

void Sha256::add(std::string_view bytes) {
    if (state_) EVP_DigestUpdate(state_->context, bytes.data(), bytes.size());
}

std::string Sha256::hex() {
    if (!state_) return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    // This ends the hash, so hex is called once, after the last add.
    if (EVP_DigestFinal_ex(state_->context, digest, &length) != 1) return {};
    return hex_text(digest, length);
}

std::string md5_hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1) return {};
    return hex_text(digest, length);
}

}  // namespace dede
