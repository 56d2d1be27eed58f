#pragma once
// The values of members, comments and messages as NuvokCMS keeps them:
// the password in the form its login checks, addresses as its integers,
// and a visitor's text as the plain text it was typed as.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dede {

// NuvokCMS checks md5(md5(typed password)) against the stored value;
// DedeCMS keeps md5(typed password) whole, 32 hex digits, unless the hash
// was cut (16 digits, imported from other software): then nothing, since
// no password that logs in can be made from it.
[[nodiscard]] std::optional<std::string> nuvok_password(std::string_view dede_hash);

// The stored value of a member that cannot log in until its password is
// reset: no MD5 hex text equals it.
inline constexpr std::string_view kNoPassword = "";

// An IPv4 address as NuvokCMS's integer ("127.0.0.1" -> "2130706433");
// "0" for anything else (empty, IPv6, a name).
std::string ipv4_number(std::string_view address);

// The text a visitor typed, from the HTML DedeCMS made of it (its five
// characters escaped, line breaks as <br />, blanks as &nbsp;, an editor's
// reply in tags): tags dropped, line breaks and block ends as line breaks,
// the entities undone.
std::string typed_text(std::string_view html);

// One level of HTML entities undone: the five DedeCMS escapes, &nbsp; and
// numeric references.
std::string html_unescaped(std::string_view text);

}  // namespace dede
