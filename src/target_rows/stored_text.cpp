#include "target_rows/stored_text.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <utility>

#include "common/text.h"

namespace dede {

namespace {

// The length of the UTF-8 sequence that `lead` starts, when it is a
// four-byte one that the rest of the text completes; else 0.
std::size_t four_byte_length(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0xF0 || lead > 0xF4 || at + 4 > text.size()) return 0;
    for (std::size_t k = 1; k < 4; ++k)
        if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 0;
    return 4;
}

std::uint32_t code_point_of(std::string_view four) {
    std::uint32_t point = static_cast<unsigned char>(four[0]) & 0x07;
    for (std::size_t k = 1; k < 4; ++k) point = (point << 6) | (static_cast<unsigned char>(four[k]) & 0x3F);
    return point;
}

// NuvokCMS's read of a stored text: C-style backslash escapes.
std::string backslashes_undone(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        constexpr std::string_view kLetters = "nrtvabf";
        constexpr std::string_view kControls = "\n\r\t\v\a\b\f";
        if (const std::size_t letter = kLetters.find(c); letter != std::string_view::npos) {
            out += kControls[letter];
        } else if (c >= '0' && c <= '7') {
            unsigned value = 0;
            std::size_t digits = 0;
            for (;
                 digits < 3 && i + digits < text.size() && text[i + digits] >= '0' && text[i + digits] <= '7';
                 ++digits)
                value = value * 8 + static_cast<unsigned>(text[i + digits] - '0');
            out += static_cast<char>(value & 0xFF);
            i += digits - 1;
        } else if (c == 'x' && i + 1 < text.size() &&
                   std::isxdigit(static_cast<unsigned char>(text[i + 1]))) {
            const std::size_t digits =
                i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 2])) ? 2 : 1;
            unsigned value = 0;
            std::from_chars(text.data() + i + 1, text.data() + i + 1 + digits, value, 16);
            out += static_cast<char>(value);
            i += digits;
        } else {
            out += c;
        }
    }
    return out;
}

struct Entity {
    std::string_view name;
    char character;
};
constexpr std::array<Entity, 5> kEntities{
    {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#039;", '\''}}};

// A numeric reference at the start of `text` ("&#60;", "&#x1F600;"): its
// code point and length; nothing when it is none.
bool numeric_reference(std::string_view text, std::uint32_t& point, std::size_t& length) {
    if (text.size() < 4 || text[0] != '&' || text[1] != '#') return false;
    const bool hex = text[2] == 'x' || text[2] == 'X';
    const std::size_t first = hex ? 3 : 2;
    const std::size_t end = text.find(';', first);
    if (end == std::string_view::npos || end == first || end - first > 8) return false;
    const auto [stop, error] = std::from_chars(text.data() + first, text.data() + end, point, hex ? 16 : 10);
    if (error != std::errc() || stop != text.data() + end) return false;
    length = end + 1;
    return true;
}

// NuvokCMS pastes names and titles into a page before its template tags run,
// and evaluates the condition of `nuvok:if`: its back office therefore
// rewrites these words in every text it saves (any case, the replacement in
// the case shown, until none is left), and so does the run, so that no
// DedeCMS text can become template code or read the request. A page turns
// "nuvok@if" back into "nuvok:if" for the visitor.
struct TagGuard {
    std::string_view word;  // lowercase
    std::string_view replacement;
};
constexpr TagGuard kTagGuards[] = {
    {"nuvok:if", "nuvok@if"}, {"nuvok:sql", "nuvok@sql"}, {"get[", "GET@["}, {"post[", "POST@["}};

bool starts_with_folded(std::string_view text, std::string_view lowercase_word) {
    if (text.size() < lowercase_word.size()) return false;
    for (std::size_t k = 0; k < lowercase_word.size(); ++k) {
        const auto c = static_cast<unsigned char>(text[k]);
        const char folded = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
        if (folded != lowercase_word[k]) return false;
    }
    return true;
}

// One pass of the rewrite; true when it changed something.
bool guard_once(std::string& text) {
    std::string out;
    bool changed = false;
    for (std::size_t i = 0; i < text.size();) {
        const std::string_view rest = std::string_view(text).substr(i);
        const TagGuard* hit = nullptr;
        for (const TagGuard& guard : kTagGuards)
            if (starts_with_folded(rest, guard.word)) hit = &guard;
        if (hit == nullptr) {
            out += text[i++];
            continue;
        }
        out += hit->replacement;
        i += hit->word.size();
        changed = true;
    }
    if (changed) text = std::move(out);
    return changed;
}

// Whether any of the words stands in the text: each holds ":" or "[", so
// only those places are looked at (most bodies hold none of the words).
bool holds_guarded_word(std::string_view text) {
    for (std::size_t at = text.find_first_of(":["); at != std::string_view::npos;
         at = text.find_first_of(":[", at + 1))
        for (const TagGuard& guard : kTagGuards) {
            const std::size_t mark = guard.word.find_first_of(":[");
            if (at >= mark && starts_with_folded(text.substr(at - mark), guard.word)) return true;
        }
    return false;
}

}  // namespace

std::string stored_text(std::string_view raw, StoredCharacters characters) {
    // Rewritten only when a word is there, so a plain text is read once.
    std::string guarded;
    std::string_view value = raw;
    if (holds_guarded_word(raw)) {
        guarded = raw;
        while (guard_once(guarded)) {
        }
        value = guarded;
    }
    std::string out;
    out.reserve(value.size() + value.size() / 8);
    for (std::size_t i = 0; i < value.size(); ++i) {
        switch (const char c = value[i]) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#039;";
                break;
            case '\\':
                out += "\\\\";
                break;
            // Three octal digits: a digit after it cannot join the escape.
            case '\0':
                out += "\\000";
                break;
            default:
                if (characters == StoredCharacters::three_bytes) {
                    if (const std::size_t length = four_byte_length(value, i)) {
                        char hex[16];
                        const auto end =
                            std::to_chars(hex, hex + sizeof hex, code_point_of(value.substr(i, 4)), 16);
                        out += "&#x";
                        for (char* h = hex; h != end.ptr; ++h) out += static_cast<char>(std::toupper(*h));
                        out += ';';
                        i += length - 1;
                        break;
                    }
                }
                out += c;
        }
    }
    return out;
}

std::vector<std::string> stored_texts(std::span<const std::string> values, StoredCharacters characters) {
    std::vector<std::string> stored;
    stored.reserve(values.size());
    for (const std::string& value : values) stored.push_back(stored_text(value, characters));
    return stored;
}

std::string shown_text(std::string_view stored) {
    const std::string text = backslashes_undone(stored);
    std::string out;
    out.reserve(text.size());
    // One pass, left to right: "&amp;lt;" gives "&lt;", never "<".
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        const std::string_view rest = std::string_view(text).substr(i);
        bool done = false;
        for (const Entity& entity : kEntities) {
            if (!rest.starts_with(entity.name)) continue;
            out += entity.character;
            i += entity.name.size();
            done = true;
            break;
        }
        if (done) continue;
        std::uint32_t point = 0;
        std::size_t length = 0;
        constexpr std::string_view kFive = "&<>\"'";
        if (numeric_reference(rest, point, length) &&
            ((point < 0x80 && kFive.find(static_cast<char>(point)) != std::string_view::npos) ||
             (point >= 0x10000 && point <= 0x10FFFF))) {
            append_utf8(out, point);
            i += length;
            continue;
        }
        out += text[i++];
    }
    // At the end of every page NuvokCMS turns the guarded "nuvok@if" back.
    for (std::size_t at = out.find("nuvok@if"); at != std::string::npos; at = out.find("nuvok@if", at + 1))
        out[at + 5] = ':';
    return out;
}

}  // namespace dede
