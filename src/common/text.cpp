/*
 * Decodes, checks and rewrites text held as UTF-8 bytes and converts it to and from code page 936.
 * The validity check, the conversion to GBK and the full-width folding walk their input through
 * one strict decoder, which gives a step of at least one byte even for broken input, so those
 * loops end. The integer reader folds full-width forms first, so full-width digits count as
 * digits. The other functions compare bytes directly, which works on UTF-8 because ASCII values do
 * not occur inside its multi-byte characters.
 */
#include "common/text.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>

#include "common/platform.h"

namespace dede {
namespace {

// Decodes one UTF-8 character at text[pos]; returns U+FFFD for a malformed
// sequence and sets `length` to the bytes consumed (at least 1).
char32_t decode_utf8(std::string_view text, std::size_t pos, std::size_t& length) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    length = 1;
    if (lead < 0x80) return lead;
    std::size_t need = 0;
    char32_t cp = 0;
    char32_t min = 0;
    // C0 and C1 could start only overlong forms and F5 upwards would pass U+10FFFF, so they end in
    // the malformed branch with stray continuation bytes. min is the smallest value that needs
    // this many bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1, cp = lead & 0x1F, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2, cp = lead & 0x0F, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3, cp = lead & 0x07, min = 0x10000;
    } else {
        return 0xFFFD;
    }
    // A sequence cut off by the end of the text is malformed; this test also keeps the loop below
    // inside the view.
    if (pos + need >= text.size()) return 0xFFFD;
    for (std::size_t i = 1; i <= need; ++i) {
        const unsigned char c = byte(pos + i);
        if ((c & 0xC0) != 0x80) return 0xFFFD;
        // Each continuation byte adds six bits: E4 B8 AD goes from 4 to 0x138 to 0x4E2D.
        cp = (cp << 6) | (c & 0x3F);
    }
    // The lead ranges still let through overlong forms (E0 80 AF would give 0x2F), surrogates and
    // values above U+10FFFF.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
    // Set on success only. A malformed sequence consumes one byte, so a good character right
    // behind a broken lead is still found.
    length = need + 1;
    return cp;
}

}  // namespace

// Same lead ranges as decode_utf8, so the two have to change together. Only the lead is looked at;
// whether the other bytes exist is for the caller to check.
std::size_t utf8_sequence_length(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 1;
}

void append_utf8(std::string& out, std::uint32_t point) {
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        // U+00E9 gives C3 (0xC0 | 3) and A9 (0x80 | 0x29).
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}

bool is_valid_utf8(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t length = 0;
        // The decoder answers U+FFFD in both cases; the length tells them apart, 1 for a malformed
        // sequence and 3 for the real character.
        if (decode_utf8(text, pos, length) == 0xFFFD) {
            // A genuine U+FFFD in the text is valid; a malformed sequence is not.
            if (length != 3 || text.substr(pos, 3) != "\xEF\xBF\xBD") return false;
        }
        pos += length;
    }
    return true;
}

std::string utf8_to_gbk(std::string_view utf8) {
    std::string out;
    const platform::CodePage936 cd;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        std::size_t length = 0;
        const char32_t cp = decode_utf8(utf8, pos, length);
        pos += length;
        if (cp == 0) break;
        if (cp < 0x80) {
            out += static_cast<char>(cp);
            continue;
        }
        // The encoder appends its own bytes on success, so only the failure is handled here.
        // Malformed input gives one question mark per byte skipped.
        if (cp == 0xFFFD || !cd.encode(cp, out)) out += '?';
    }
    return out;
}

std::string gbk_to_utf8(std::string_view gbk) {
    std::string out;
    const platform::CodePage936 cd;
    // A two-byte GBK character usually takes three bytes in UTF-8.
    out.reserve(gbk.size() * 3 / 2);
    for (std::size_t pos = 0; pos < gbk.size();) {
        const auto lead = static_cast<unsigned char>(gbk[pos]);
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++pos;
            continue;
        }
        // A lead of 80 or FF, or one with nothing behind it, is tried as a single byte.
        const std::size_t length = (lead >= 0x81 && lead <= 0xFE && pos + 1 < gbk.size()) ? 2 : 1;
        if (!cd.decode(gbk.substr(pos, length), out)) {
            out += '?';
            // An invalid pair whose second byte is ASCII keeps that byte.
            if (length == 2 && static_cast<unsigned char>(gbk[pos + 1]) < 0x40) {
                // Skips the lead alone, so the next round copies the second byte: a failed 81 0A
                // leaves a question mark and the line break.
                pos += 1;
                continue;
            }
        }
        pos += length;
    }
    return out;
}

std::string fold_full_width(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        std::size_t length = 0;
        const char32_t cp = decode_utf8(utf8, pos, length);
        if (cp >= 0xFF01 && cp <= 0xFF5E) {
            // U+FF11 becomes 0x10 + 0x21 = 0x31, the digit 1.
            out += static_cast<char>(cp - 0xFF01 + 0x21);
        } else if (cp == 0x3000) {
            out += ' ';
        } else {
            // The source bytes are copied, not encoded anew, so malformed bytes pass through
            // unchanged.
            out.append(utf8.substr(pos, length));
        }
        pos += length;
    }
    return out;
}

std::int32_t text_to_int(std::string_view text) {
    const std::string folded = fold_full_width(text);
    std::size_t pos = 0;
    const auto is_space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (pos < folded.size() && is_space(folded[pos])) ++pos;
    bool negative = false;
    if (pos < folded.size() && (folded[pos] == '+' || folded[pos] == '-')) {
        negative = folded[pos] == '-';
        ++pos;
    }
    long long value = 0;
    for (; pos < folded.size() && folded[pos] >= '0' && folded[pos] <= '9'; ++pos) {
        value = value * 10 + (folded[pos] - '0');
        // Clamped after each digit, so value cannot overflow however long the number is. The limit
        // is one above INT32_MAX because the negative side reaches 2147483648; the lines below
        // trim the positive side.
        if (value > static_cast<long long>(INT32_MAX) + 1) value = static_cast<long long>(INT32_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    if (value < INT32_MIN) value = INT32_MIN;
    return static_cast<std::int32_t>(value);
}

std::string double_single_quotes(std::string_view text) {
    std::string out;
    // Exact size: bodies run to megabytes and stay in the staging lists.
    out.reserve(text.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\'')));
    // Runs between quotes go in whole: a byte at a time is the cost of a body.
    for (std::size_t quote; (quote = text.find('\'')) != std::string_view::npos;) {
        // The run goes in with its quote, then the second quote follows. Only the local view
        // shrinks, not the caller's text.
        out.append(text.substr(0, quote + 1)) += '\'';
        text.remove_prefix(quote + 1);
    }
    out.append(text);
    return out;
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to,
                        bool ignore_ascii_case) {
    // An empty search text would match at the same position forever.
    if (from.empty()) return std::string(text);
    // Folding keeps every byte in place, so positions found in the folded
    // copy hold for the text itself.
    const std::string haystack = ignore_ascii_case ? ascii_lower(text) : std::string(text);
    const std::string needle = ignore_ascii_case ? ascii_lower(from) : std::string(from);
    std::string out;
    std::size_t pos = 0;
    for (std::size_t hit; (hit = haystack.find(needle, pos)) != std::string::npos; pos = hit + from.size()) {
        // Taken from the original text, so its case survives: replacing B by x in AbC without
        // regard to case gives AxC. Inserted text is not searched again.
        out.append(text.substr(pos, hit - pos));
        out.append(to);
    }
    out.append(text.substr(pos));
    return out;
}

// The length never changes and bytes above 0x7F stay as they are, which replace_all relies on.
std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

namespace {
// Returns -1 for a character that is no hex digit.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
            hex_value(text[i + 2]) >= 0) {
            // %41 gives 4 * 16 + 1 = 65, the letter A. The result is not decoded again, so %2541
            // ends as %41.
            out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace dede
