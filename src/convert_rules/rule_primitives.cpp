#include "convert_rules/rule_primitives.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <unordered_map>

#include "common/text.h"

namespace dede {
namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// A whole UTF-8 character, or one byte where no complete sequence starts, so
// that broken input never makes a scan jump over an ASCII byte.
std::size_t char_length_at(std::string_view text, std::size_t pos) {
    const std::size_t length = utf8_sequence_length(static_cast<unsigned char>(text[pos]));
    if (pos + length > text.size()) return 1;
    for (std::size_t i = 1; i < length; ++i) {
        if (!is_continuation(static_cast<unsigned char>(text[pos + i]))) return 1;
    }
    return length;
}

unsigned char fold_ascii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

bool matches_at(std::string_view text, std::size_t pos, std::string_view find, CaseMode mode) {
    if (text.size() - pos < find.size()) return false;
    if (mode == CaseMode::sensitive) return std::memcmp(text.data() + pos, find.data(), find.size()) == 0;
    for (std::size_t i = 0; i < find.size(); ++i) {
        if (fold_ascii(static_cast<unsigned char>(text[pos + i])) !=
            fold_ascii(static_cast<unsigned char>(find[i])))
            return false;
    }
    return true;
}

// Finds one literal again and again in a text. The scan steps over whole
// characters, and only continuation bytes are ever stepped over inside one,
// so a needle that starts with any other byte may be searched for raw
// (Boyer-Moore-Horspool, folding A-Z when case is ignored); the rare other
// needle walks character by character.
class LiteralSearch {
public:
    LiteralSearch(std::string_view find, CaseMode mode) : find_(find), mode_(mode) {
        skip_.fill(find.size());
        for (std::size_t i = 0; i + 1 < find.size(); ++i) {
            const auto byte = static_cast<unsigned char>(find[i]);
            skip_[byte] = find.size() - 1 - i;
            if (mode == CaseMode::insensitive) skip_[other_case(byte)] = find.size() - 1 - i;
        }
    }

    // Next occurrence at or after `from`, a character boundary.
    std::size_t next(std::string_view text, std::size_t from) const {
        if (is_continuation(static_cast<unsigned char>(find_[0]))) {
            for (std::size_t p = from; p < text.size(); p += char_length_at(text, p)) {
                if (matches_at(text, p, find_, mode_)) return p;
            }
            return std::string_view::npos;
        }
        const std::size_t last = find_.size() - 1;
        const unsigned char last_byte = fold(static_cast<unsigned char>(find_[last]));
        for (std::size_t p = from; p <= text.size() && text.size() - p >= find_.size();) {
            const auto byte = static_cast<unsigned char>(text[p + last]);
            if (fold(byte) == last_byte && matches_at(text, p, find_, mode_)) return p;
            p += skip_[byte];
        }
        return std::string_view::npos;
    }

private:
    static unsigned char other_case(unsigned char c) {
        if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
        if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
        return c;
    }
    unsigned char fold(unsigned char c) const { return mode_ == CaseMode::insensitive ? fold_ascii(c) : c; }

    std::string_view find_;
    CaseMode mode_;
    std::array<std::size_t, 256> skip_;
};

// The trailing run of literal characters of a Perl expression; empty where
// alternation or an inline option could make a match end otherwise.
std::string literal_tail_of(std::string_view source) {
    if (source.find('|') != std::string_view::npos || source.find("(?") != std::string_view::npos) return {};
    constexpr std::string_view kSpecial = ".[]{}()*+?|^$";
    std::string tail;
    for (std::size_t i = 0; i < source.size(); ++i) {
        const char c = source[i];
        if (c == '\\' && i + 1 < source.size()) {
            const auto escaped = static_cast<unsigned char>(source[++i]);
            if (std::isalnum(escaped)) {
                tail.clear();  // a class such as \d, or a back reference
            } else {
                tail += static_cast<char>(escaped);
            }
        } else if (kSpecial.find(c) != std::string_view::npos) {
            tail.clear();
        } else {
            tail += c;
        }
    }
    return tail;
}

// Where matches can end: after the last occurrence of the literal tail.
// Nullopt when the tail does not occur, so there is no match at all.
std::optional<std::size_t> search_end(const Pattern& pattern, std::string_view text) {
    const std::string& tail = pattern.literal_tail();
    if (tail.empty()) return text.size();
    const std::size_t last = text.rfind(tail);
    if (last == std::string_view::npos) return std::nullopt;
    return last + tail.size();
}

// The text with every occurrence replaced, or nullopt when there is none.
std::optional<std::string> replace_if_found(std::string_view text, std::string_view find,
                                            std::string_view replacement, CaseMode mode) {
    if (text.empty() || find.empty()) return std::nullopt;
    const LiteralSearch search(find, mode);
    std::size_t hit = search.next(text, 0);
    if (hit == std::string_view::npos) return std::nullopt;
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    for (; hit != std::string_view::npos; hit = search.next(text, pos)) {
        out.append(text.substr(pos, hit - pos));
        out.append(replacement);
        pos = hit + find.size();
    }
    out.append(text.substr(pos));
    return out;
}

// Visits every non-overlapping match. The engine gives up on a pathological
// search (complexity or memory bound); the matches found before that count.
template <class OnMatch>
void for_each_match(const Pattern& pattern, std::string_view text, OnMatch&& on_match) {
    if (text.empty()) return;
    const std::optional<std::size_t> limit = search_end(pattern, text);
    if (!limit) return;
    const char* const begin = text.data();
    const char* const end = begin + *limit;
    const char* pos = begin;
    boost::match_flag_type flags = boost::match_default;
    boost::cmatch match;
    try {
        while (pos != end && boost::regex_search(pos, end, match, pattern.regex(), flags, begin)) {
            on_match(match);
            pos = match[0].second;
            // No rule pattern matches empty text; should one, step past it,
            // never past the end.
            if (match[0].first == match[0].second) {
                if (pos == end) break;
                ++pos;
            }
            flags |= boost::match_prev_avail;
        }
    } catch (const std::runtime_error&) {
    }
}

PatternMatch copy_match(const boost::cmatch& match) {
    PatternMatch copy{match.str(0), {}};
    for (std::size_t i = 1; i < match.size(); ++i)
        copy.groups.push_back(match[i].matched ? match.str(i) : "");
    return copy;
}

// The format engine recurses once per "(" or "?"; a value read from a
// template could nest deeply enough to exhaust the stack. Such a format is
// inserted as it stands.
bool format_nests_too_deep(std::string_view format) {
    constexpr long max_openings = 200;
    return std::count(format.begin(), format.end(), '(') + std::count(format.begin(), format.end(), '?') >
           max_openings;
}

}  // namespace

std::string replace_all_literal(std::string_view text, std::string_view find, std::string_view replacement,
                                CaseMode mode) {
    std::optional<std::string> replaced = replace_if_found(text, find, replacement, mode);
    return replaced ? std::move(*replaced) : std::string(text);
}

long find_text(std::string_view text, std::string_view needle) {
    if (text.empty() || needle.empty()) return -1;
    const std::size_t hit = LiteralSearch(needle, CaseMode::sensitive).next(text, 0);
    return hit == std::string_view::npos ? -1 : static_cast<long>(hit) + 1;
}

Pattern::Pattern(std::string_view perl_syntax)
    : regex_(perl_syntax.begin(), perl_syntax.end(), boost::regex::perl),
      literal_tail_(literal_tail_of(perl_syntax)) {}

const std::string& PatternMatch::group(std::size_t n) const {
    static const std::string none;
    return (n >= 1 && n <= groups.size()) ? groups[n - 1] : none;
}

std::vector<PatternMatch> pattern_find_all(const Pattern& pattern, std::string_view text) {
    std::vector<PatternMatch> matches;
    for_each_match(pattern, text, [&](const boost::cmatch& match) { matches.push_back(copy_match(match)); });
    return matches;
}

std::optional<PatternMatch> pattern_find_first(const Pattern& pattern, std::string_view text) {
    if (text.empty()) return std::nullopt;
    const std::optional<std::size_t> limit = search_end(pattern, text);
    if (!limit) return std::nullopt;
    boost::cmatch match;
    try {
        if (boost::regex_search(text.data(), text.data() + *limit, match, pattern.regex())) {
            return copy_match(match);
        }
    } catch (const std::runtime_error&) {
    }
    return std::nullopt;
}

std::string pattern_replace_all(const Pattern& pattern, std::string_view text, std::string_view format) {
    const bool literal_format = format_nests_too_deep(format);
    const std::string format_text(format);
    std::string out;
    const char* copied = text.data();
    for_each_match(pattern, text, [&](const boost::cmatch& match) {
        out.append(copied, match[0].first);
        if (literal_format) {
            out.append(format_text);
        } else {
            match.format(std::back_inserter(out), format_text, boost::format_all);
        }
        copied = match[0].second;
    });
    if (copied == text.data()) return std::string(text);
    out.append(copied, text.data() + text.size());
    return out;
}

std::string normalize_tag_spacing(std::string_view text, int blank_passes) {
    struct Step {
        std::string_view find;
        std::string_view replacement;
        int calls;
    };
    const Step steps[] = {
        {"  ", " ", blank_passes},
        {" /}", "/}", 3},
        {" /]", "/]", 3},
        {" }", "}", 4},
        {" =", "=", 4},
        {"= ", "=", 5},
    };
    std::string result(text);
    for (const Step& step : steps) {
        for (int i = 0; i < step.calls; ++i) {
            result = replace_all_literal(result, step.find, step.replacement, CaseMode::sensitive);
        }
    }
    return result;
}

std::string rewrite_blocks(std::string_view search_text, std::string working_text,
                           const Pattern& block_pattern, const BlockConverter& convert, CaseMode mode) {
    // Repeated blocks are common (the same list on every page section). A
    // block already looked for in the working text as it is now cannot be
    // found again, so that scan is skipped.
    std::unordered_map<std::string, std::size_t> absent_in_version;
    std::size_t version = 0;
    for (const PatternMatch& block : pattern_find_all(block_pattern, search_text)) {
        const auto absent = absent_in_version.find(block.whole);
        if (absent != absent_in_version.end() && absent->second == version) continue;
        const std::optional<std::string> converted = convert(block);
        if (!converted) continue;
        if (std::optional<std::string> replaced =
                replace_if_found(working_text, block.whole, *converted, mode)) {
            working_text = std::move(*replaced);
            ++version;
        } else {
            absent_in_version[block.whole] = version;
        }
    }
    return working_text;
}

}  // namespace dede
