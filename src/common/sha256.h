#pragma once
// SHA-256 over bytes given in pieces, and MD5 of bytes in one go: OpenSSL's
// on Linux, Windows' own (CNG) on Windows.

#include <memory>
#include <string>
#include <string_view>

namespace dede {

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    bool ok() const { return state_ != nullptr; }
    void add(std::string_view bytes);
    // The digest in lower-case hex; empty when the hash could not be made.
    std::string hex();

private:
    struct State;
    std::unique_ptr<State> state_;
};

std::string hex_text(const unsigned char* bytes, std::size_t size);

// The MD5 digest of `bytes` in lower-case hex, as MySQL's MD5() gives it;
// empty when the hash could not be made.
std::string md5_hex(std::string_view bytes);

}  // namespace dede
