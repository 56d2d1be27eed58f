/*
 * Rewrites stored member values into NuvokCMS's forms with functions that work on string views and
 * share no state. The password and address functions trim first, then accept only an exact shape,
 * and give nothing or "0" when the input does not fit. Visitor text takes two passes: tags go
 * first, then entities are decoded in what is left. That order keeps an escaped tag such as
 * &lt;b&gt; as visible text, where the reverse would decode it and then drop it.
 */
#include "target_rows/member_values.h"

#include <array>
#include <cctype>
#include <charconv>

#include "common/md5.h"
#include "common/text.h"

namespace dede {

namespace {

bool is_hex_digest(std::string_view text) {
    if (text.size() != 32) return false;
    for (const char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

struct Entity {
    std::string_view name;
    std::string_view text;
};
constexpr std::array kEntities{Entity{"&amp;", "&"},   Entity{"&lt;", "<"},   Entity{"&gt;", ">"},
                               Entity{"&quot;", "\""}, Entity{"&#039;", "'"}, Entity{"&#39;", "'"},
                               Entity{"&nbsp;", " "},  Entity{"&apos;", "'"}};

// A numeric reference at the start of `text`: its code point and length.
bool numeric_reference(std::string_view text, std::uint32_t& point, std::size_t& length) {
    if (!text.starts_with("&#")) return false;
    const bool hex = text.size() > 2 && (text[2] == 'x' || text[2] == 'X');
    const std::size_t digits = hex ? 3 : 2;
    const std::size_t end = text.find(';', digits);
    // Asks for a closing semicolon and one to eight digits. Eight digits fit 32 bits in either
    // base, so the parse below cannot overflow.
    if (end == std::string_view::npos || end == digits || end > digits + 8) return false;
    const auto [rest, error] = std::from_chars(text.data() + digits, text.data() + end, point, hex ? 16 : 10);
    // Parsing must reach the semicolon, so &#12a; is refused at the a. Zero, surrogates and values
    // past the last Unicode code point are refused too; `point` may then hold a leftover the
    // caller must ignore.
    if (error != std::errc() || rest != text.data() + end || point == 0 || point > 0x10FFFF ||
        (point >= 0xD800 && point <= 0xDFFF))
        return false;
    length = end + 1;
    return true;
}

// Tags that end a line of text where they stand.
constexpr std::array<std::string_view, 6> kLineTags{"br", "/p", "/div", "p", "div", "/li"};

// Starts past the < and keeps a leading slash, so </P> gives /P in its own letter case.
std::string_view tag_name(std::string_view tag) {
    std::size_t end = 1;
    while (end < tag.size() && (std::isalnum(static_cast<unsigned char>(tag[end])) || tag[end] == '/')) ++end;
    std::string_view name = tag.substr(1, end - 1);
    if (name.size() > 1 && name.ends_with('/')) name.remove_suffix(1);  // <br/>
    return name;
}

// Only the tag's side is lowered, so the names in kLineTags must be lower case.
bool ends_line(std::string_view name) {
    for (std::string_view line : kLineTags)
        if (name.size() == line.size() &&
            std::equal(name.begin(), name.end(), line.begin(),
                       [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; }))
            return true;
    return false;
}

}  // namespace

std::optional<std::string> nuvok_password(std::string_view dede_hash) {
    const std::string_view hash = trimmed(dede_hash);
    if (!is_hex_digest(hash)) return std::nullopt;
    // MD5 reads the digits as text, so AB and ab would hash differently; the case is made uniform
    // first.
    std::string lower(hash);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string stored = md5_hex(lower);
    if (stored.empty()) return std::nullopt;
    return stored;
}

std::string ipv4_number(std::string_view address) {
    address = trimmed(address);
    std::uint64_t number = 0;
    for (int part = 0; part < 4; ++part) {
        unsigned value = 0;
        const auto [rest, error] = std::from_chars(address.data(), address.data() + address.size(), value);
        const std::size_t used = static_cast<std::size_t>(rest - address.data());
        if (error != std::errc() || used == 0 || used > 3 || value > 255) return "0";
        number = number * 256 + value;
        address.remove_prefix(used);
        if (part < 3) {
            if (!address.starts_with('.')) return "0";
            address.remove_prefix(1);
        }
    }
    // Anything left after the fourth part, as in 1.2.3.4.5, makes the whole text no address.
    return address.empty() ? std::to_string(number) : "0";
}

// One pass that never reads its own output again, so &amp;lt; becomes &lt; and not <. An & that
// starts nothing known is copied as it is.
std::string html_unescaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        if (text.front() == '&') {
            std::uint32_t point = 0;
            std::size_t length = 0;
            if (numeric_reference(text, point, length)) {
                append_utf8(out, point);
                text.remove_prefix(length);
                continue;
            }
            bool known = false;
            for (const Entity& entity : kEntities) {
                if (text.starts_with(entity.name)) {
                    out += entity.text;
                    text.remove_prefix(entity.name.size());
                    known = true;
                    break;
                }
            }
            if (known) continue;
        }
        out += text.front();
        text.remove_prefix(1);
    }
    return out;
}

std::string typed_text(std::string_view html) {
    std::string text;
    while (!html.empty()) {
        const std::size_t open = html.find('<');
        // Line breaks of the source itself: DedeCMS turned the typed ones into <br />.
        std::string_view part = html.substr(0, open);
        for (const char c : part)
            if (c != '\r' && c != '\n') text += c;
        if (open == std::string_view::npos) break;
        html.remove_prefix(open);
        const std::size_t close = html.find('>');
        const char after = html.size() > 1 ? html[1] : ' ';
        // A < with no > after it, or with neither a letter nor a slash next, is typed text, as in
        // 1 < 2: it is kept and the scan moves one character on.
        if (close == std::string_view::npos ||
            (!std::isalpha(static_cast<unsigned char>(after)) && after != '/')) {
            text += html.front();
            html.remove_prefix(1);
            continue;
        }
        // An empty text, or one already at a line break, gets no further break, so
        // <p>a</p><p>b</p> gives a, one break, b.
        if (ends_line(tag_name(html)) && !text.empty() && text.back() != '\n') text += '\n';
        html.remove_prefix(close + 1);
    }
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return html_unescaped(text);
}

}  // namespace dede
