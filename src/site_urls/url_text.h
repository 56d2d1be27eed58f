#pragma once
// How an address is written into each redirect format. The old site's
// typedir, rules and file names are outside data: every byte that a format
// could read as syntax is percent-encoded or escaped, and what no format can
// express is refused.

#include <string>
#include <string_view>

namespace dede::site_urls {

// A raw path as a browser sends it: controls, blanks, non-ASCII bytes and
// " # < > ` { } % \ percent-encoded, the rest as it is (a query, when the
// path has one, after its "?").
std::string request_form(std::string_view path);

// Everything but letters, digits, - . _ ~ and "/" percent-encoded: a value
// that goes into a redirect target.
std::string strict_form(std::string_view value);

// Bytes as a PCRE pattern that matches exactly them: letters, digits, "/",
// "_" and "-" as they are, every other byte as \xHH.
std::string pattern_literal(std::string_view bytes);

// A text between double quotes for nginx, its quotes and backslashes escaped.
std::string nginx_quoted(std::string_view text);

// Why a raw path cannot be a redirect's address ("." or ".." segments,
// which clients resolve before asking; a zero byte; more than
// kLongestPath bytes); empty when it can.
std::string path_refusal(std::string_view path);

inline constexpr std::size_t kLongestPath = 1000;

}  // namespace dede::site_urls
