#include "convert_rules/rule_primitives.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <stdexcept>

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

// Next occurrence at or after `from` (a character boundary) that starts on a
// character boundary. Only continuation bytes are ever stepped over inside a
// character, so a needle that starts with any other byte can use a raw
// search; the rare other needle walks character by character.
std::size_t find_next(std::string_view text, std::string_view find, std::size_t from, CaseMode mode) {
    const auto first = static_cast<unsigned char>(find[0]);
    if (is_continuation(first)) {
        for (std::size_t p = from; p < text.size(); p += char_length_at(text, p)) {
            if (matches_at(text, p, find, mode)) return p;
        }
        return std::string_view::npos;
    }
    if (mode == CaseMode::sensitive) return text.find(find, from);
    const unsigned char folded = fold_ascii(first);
    const bool letter = folded >= 'a' && folded <= 'z';
    for (std::size_t p = from; p < text.size() && text.size() - p >= find.size(); ++p) {
        if (letter) {
            if (fold_ascii(static_cast<unsigned char>(text[p])) != folded) continue;
        } else {
            const void* hit = std::memchr(text.data() + p, first, text.size() - p);
            if (hit == nullptr) break;
            p = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
        }
        if (matches_at(text, p, find, mode)) return p;
    }
    return std::string_view::npos;
}

// Visits every non-overlapping match. The engine gives up on a pathological
// search (complexity or memory bound); the matches found before that count.
template <class OnMatch>
void for_each_match(const Pattern& pattern, std::string_view text, OnMatch&& on_match) {
    if (text.empty()) return;
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* pos = begin;
    boost::match_flag_type flags = boost::match_default;
    boost::cmatch match;
    try {
        while (pos != end && boost::regex_search(pos, end, match, pattern.regex(), flags, begin)) {
            on_match(match);
            pos = match[0].second;
            if (match[0].first == match[0].second) ++pos;  // no rule pattern matches empty text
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
    if (text.empty() || find.empty()) return std::string(text);
    std::string out;
    std::size_t pos = 0;
    for (std::size_t hit = find_next(text, find, 0, mode); hit != std::string_view::npos;
         hit = find_next(text, find, pos, mode)) {
        if (out.empty()) out.reserve(text.size());
        out.append(text.substr(pos, hit - pos));
        out.append(replacement);
        pos = hit + find.size();
    }
    out.append(text.substr(pos));
    return out;
}

long find_text(std::string_view text, std::string_view needle) {
    if (text.empty() || needle.empty()) return -1;
    const std::size_t hit = find_next(text, needle, 0, CaseMode::sensitive);
    return hit == std::string_view::npos ? -1 : static_cast<long>(hit) + 1;
}

Pattern::Pattern(std::string_view perl_syntax)
    : regex_(perl_syntax.begin(), perl_syntax.end(), boost::regex::perl) {}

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
    boost::cmatch match;
    try {
        if (boost::regex_search(text.data(), text.data() + text.size(), match, pattern.regex())) {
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
    for (const PatternMatch& block : pattern_find_all(block_pattern, search_text)) {
        if (std::optional<std::string> converted = convert(block)) {
            working_text = replace_all_literal(working_text, block.whole, *converted, mode);
        }
    }
    return working_text;
}

}  // namespace dede
