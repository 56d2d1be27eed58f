#pragma once
// What a NuvokCMS page shows of a stored value, written from NuvokCMS's own
// read path: every string column is backslash-unescaped C-style; decoded
// places then undo one level of the five HTML entities (also in their numeric
// forms); the browser finally turns the numeric references that remain (the
// four-byte characters a MySQL target holds that way) into characters. Kept
// apart from the program's own crossing, so that the two check each other.

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dede::testing {

inline std::string nuvok_unescaped(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char c = s[++i];
        switch (c) {
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'v':
                out += '\v';
                break;
            case 'a':
                out += '\a';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'x':
                if (i + 1 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1]))) {
                    std::size_t n = 1;
                    if (i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 2]))) n = 2;
                    out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, n)), nullptr, 16));
                    i += n;
                } else {
                    out += 'x';
                }
                break;
            default:
                if (c >= '0' && c <= '7') {
                    std::size_t n = 1;
                    while (n < 3 && i + n < s.size() && s[i + n] >= '0' && s[i + n] <= '7') ++n;
                    out += static_cast<char>(std::stoi(std::string(s.substr(i, n)), nullptr, 8) & 0xFF);
                    i += n - 1;
                } else {
                    out += c;
                }
        }
    }
    return out;
}

inline void append_code_point(std::string& out, std::uint32_t p) {
    if (p < 0x80) {
        out += static_cast<char>(p);
    } else if (p < 0x800) {
        out += static_cast<char>(0xC0 | (p >> 6));
        out += static_cast<char>(0x80 | (p & 0x3F));
    } else if (p < 0x10000) {
        out += static_cast<char>(0xE0 | (p >> 12));
        out += static_cast<char>(0x80 | ((p >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (p & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (p >> 18));
        out += static_cast<char>(0x80 | ((p >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((p >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (p & 0x3F));
    }
}

// One pass of entity replacement: named ones from `names`, numeric ones when `numeric` accepts them.
template <typename Accept>
std::string entities_undone(std::string_view s, bool five_named, Accept numeric) {
    static const std::vector<std::pair<std::string, char>> kNamed{
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#039;", '\''}};
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        bool done = false;
        if (five_named)
            for (const auto& [name, c] : kNamed)
                if (s.substr(i).starts_with(name)) {
                    out += c;
                    i += name.size();
                    done = true;
                    break;
                }
        if (done) continue;
        if (s.substr(i).starts_with("&#")) {
            const bool hex = i + 2 < s.size() && (s[i + 2] == 'x' || s[i + 2] == 'X');
            const std::size_t first = i + (hex ? 3 : 2), end = s.find(';', first);
            if (end != std::string_view::npos && end > first) {
                const std::string digits(s.substr(first, end - first));
                if (digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") ==
                    std::string::npos) {
                    const auto p = static_cast<std::uint32_t>(std::stoul(digits, nullptr, hex ? 16 : 10));
                    if (numeric(p)) {
                        append_code_point(out, p);
                        i = end + 1;
                        continue;
                    }
                }
            }
        }
        out += s[i++];
    }
    return out;
}

// What a decoded place (an item's title, body ...) puts into the page.
inline std::string nuvok_decoded(std::string_view stored) {
    return entities_undone(nuvok_unescaped(stored), true, [](std::uint32_t p) {
        return p == '&' || p == '<' || p == '>' || p == '"' || p == '\'';
    });
}

// The text a visitor reads of a stored plain-text value, in decoded and
// non-decoded places alike (the browser undoes what the page leaves escaped).
inline std::string nuvok_shows(std::string_view stored) {
    return entities_undone(nuvok_decoded(stored), false, [](std::uint32_t p) { return p >= 0x10000; });
}

inline std::vector<std::vector<std::string>> nuvok_shows(std::vector<std::vector<std::string>> rows) {
    for (auto& row : rows)
        for (auto& cell : row) cell = nuvok_shows(cell);
    return rows;
}

}  // namespace dede::testing
