#pragma once
// Text helpers. Every text inside the programs is UTF-8; GBK (code page 936)
// appears only at the boundaries that ask for it.

#include <cstdint>
#include <string>
#include <string_view>

namespace dede {

// UTF-8 to code page 936. Malformed input and characters that GBK cannot hold
// become "?"; the result ends at the first zero character.
std::string utf8_to_gbk(std::string_view utf8);

// Code page 936 to UTF-8. Byte sequences that are not GBK become "?".
std::string gbk_to_utf8(std::string_view gbk);

bool is_valid_utf8(std::string_view text);

// Folds full-width forms (U+FF01..U+FF5E) to ASCII and U+3000 to a blank.
std::string fold_full_width(std::string_view utf8);

// Reads like atoi after folding full-width forms: leading white space, an
// optional sign, then digits up to the first other character. Saturates at
// the 32-bit limits instead of overflowing.
std::int32_t text_to_int(std::string_view text);

// Every "'" becomes "''".
std::string double_single_quotes(std::string_view text);

// Length in bytes of the UTF-8 sequence that starts with `lead` (1 for a
// stray continuation or invalid byte), so scans never stop inside a character.
std::size_t utf8_sequence_length(unsigned char lead);

// Appends the UTF-8 bytes of a code point (at most U+10FFFF).
void append_utf8(std::string& out, std::uint32_t point);

// Replaces every `from` (not empty) with `to`, left to right without overlap;
// `ignore_ascii_case` folds only A-Z and a-z while searching.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to,
                        bool ignore_ascii_case);

// "%XX" becomes its byte; a "%" that starts no such pair stays as it is.
std::string percent_decode(std::string_view text);

// Folds A-Z to a-z only.
std::string ascii_lower(std::string_view text);

}  // namespace dede
