/*
 * Writes raw address bytes in the form a request, a redirect target, a PCRE pattern or an nginx
 * string needs, and tells which paths cannot be used. The functions share no state and work byte
 * by byte, so a UTF-8 character becomes several escapes: E4 B8 AD is written %E4%B8%AD.
 */
#include "site_urls/url_text.h"

#include <cstdio>

#include "common/input_checks.h"

namespace dede::site_urls {

namespace {

bool is_plain(unsigned char c) { return is_plain_path_char(static_cast<char>(c)); }

void append_hex(std::string& out, std::string_view lead, unsigned char c) {
    // Two digits and the zero that snprintf adds; only the digits are appended.
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", c);
    out.append(lead).append(hex, 2);
}

}  // namespace

// The input has to be raw, as "%" is encoded too: "/a%20b" would become "/a%2520b".
std::string request_form(std::string_view path) {
    std::string out;
    const std::size_t query = path.find('?');
    for (std::size_t at = 0; at < path.size(); ++at) {
        const auto c = static_cast<unsigned char>(path[at]);
        const bool in_query = query != std::string_view::npos && at > query;
        // Only the first "?" separates the query, so "/a?b?c" becomes "/a?b%3Fc". An apostrophe is
        // encoded just inside the query.
        const bool encode = c <= 0x20 || c >= 0x7F || c == '"' || c == '#' || c == '<' || c == '>' ||
                            c == '`' || c == '{' || c == '}' || c == '%' || c == '\\' ||
                            (c == '?' && at != query) || (c == '\'' && in_query);
        if (encode)
            append_hex(out, "%", c);
        else
            out += static_cast<char>(c);
    }
    return out;
}

std::string strict_form(std::string_view value) {
    std::string out;
    for (char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        if (is_plain(c))
            out += ch;
        else
            append_hex(out, "%", c);
    }
    return out;
}

std::string pattern_literal(std::string_view bytes) {
    std::string out;
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        // An unescaped dot would match any character, so ".html" becomes "\x2Ehtml".
        if (is_plain(c) && c != '.' && c != '~')
            out += ch;
        else
            append_hex(out, "\\x", c);
    }
    return out;
}

std::string nginx_quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string path_refusal(std::string_view path) {
    if (path.find('\0') != std::string_view::npos) return "地址含有零字节";
    if (path.size() > kLongestPath) return "地址超过 " + std::to_string(kLongestPath) + " 字节";
    // Dots in the query are not path segments, so it is cut off first.
    const std::string_view route = path.substr(0, path.find('?'));
    // A path "/a/.." is read as "", "a" and "..". After the last segment start lies one past the
    // size, which ends the loop.
    for (std::size_t start = 0; start <= route.size();) {
        std::size_t end = route.find('/', start);
        if (end == std::string_view::npos) end = route.size();
        const std::string_view segment = route.substr(start, end - start);
        if (segment == "." || segment == "..") return "地址含有 . 或 .. 段";
        start = end + 1;
    }
    return {};
}

}  // namespace dede::site_urls
