#pragma once
// MD5 of a text, in lower-case hex: the hash DedeCMS and NuvokCMS keep their
// members' passwords in (OpenSSL's on Linux, Windows' own CNG on Windows).
// Only for reading and writing those stored forms, never to protect anything new.

#include <string>
#include <string_view>

namespace dede {

// Empty when the hash could not be made.
std::string md5_hex(std::string_view bytes);

}  // namespace dede
