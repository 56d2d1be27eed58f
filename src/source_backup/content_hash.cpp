#include "source_backup/content_hash.h"

#include <openssl/evp.h>

#include <fstream>
#include <memory>
#include <vector>

namespace dede::backup_source {

namespace {
struct DigestFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

bool add_file(EVP_MD_CTX* context, const std::filesystem::path& file) {
    // The name counts: DedeCMS names each data file after its table.
    const std::string name = file.filename().string();
    EVP_DigestUpdate(context, name.data(), name.size() + 1);
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::vector<char> piece(std::size_t{1} << 20);
    while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0)
        EVP_DigestUpdate(context, piece.data(), static_cast<std::size_t>(in.gcount()));
    return !in.bad();
}
}  // namespace

std::string content_hash(const BackupFiles& files, const std::string& kind) {
    std::unique_ptr<EVP_MD_CTX, DigestFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return {};
    EVP_DigestUpdate(context.get(), kind.data(), kind.size() + 1);
    for (const auto* list : {&files.structure, &files.data})
        for (const std::filesystem::path& file : *list)
            if (!add_file(context.get(), file)) return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_DigestFinal_ex(context.get(), digest, &length);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0xF];
    }
    return hex;
}

}  // namespace dede::backup_source
