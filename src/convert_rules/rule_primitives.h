#pragma once
// The operations every conversion rule is built from: literal replacement,
// literal search, compiled patterns, spacing normalisation and the block
// rewrite shared by all block stages.

#include <boost/regex.hpp>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dede {

enum class CaseMode { sensitive, insensitive };

// Replaces every occurrence of `find` in one left-to-right pass; replaced
// text is never scanned again. The scan steps over whole UTF-8 characters, so
// a match never starts inside one. Insensitive mode folds only A-Z/a-z.
std::string replace_all_literal(std::string_view text, std::string_view find, std::string_view replacement,
                                CaseMode mode);

// 1-based byte position of the first occurrence of `needle`, or -1.
long find_text(std::string_view text, std::string_view needle);

// A fixed Perl-syntax expression, compiled once: case-sensitive, "." also
// matching line breaks.
class Pattern {
public:
    explicit Pattern(std::string_view perl_syntax);
    const boost::regex& regex() const { return regex_; }

    // The literal text every match ends with (empty when the expression has
    // none), which bounds where matches can be: a search never has to look
    // past its last occurrence.
    const std::string& literal_tail() const { return literal_tail_; }

private:
    boost::regex regex_;
    std::string literal_tail_;
};

struct PatternMatch {
    std::string whole;
    std::vector<std::string> groups;  // group 1 first; an unmatched group is empty

    // Group `n` counted from 1; empty when there is no such group.
    const std::string& group(std::size_t n) const;
};

// Every non-overlapping match, left to right.
std::vector<PatternMatch> pattern_find_all(const Pattern& pattern, std::string_view text);

// The first match, if any.
std::optional<PatternMatch> pattern_find_first(const Pattern& pattern, std::string_view text);

// Replaces every match by `format`, read in the extended format syntax
// ("$1", "$&", "\" escapes, "(...)" grouping, "?" conditionals).
std::string pattern_replace_all(const Pattern& pattern, std::string_view text, std::string_view format);

// Squeezes blank runs (`blank_passes` halvings) and drops the blanks around
// "=" and before "}", "/}" and "/]".
std::string normalize_tag_spacing(std::string_view text, int blank_passes);

// Converts one matched block; nullopt leaves the block as it stands.
using BlockConverter = std::function<std::optional<std::string>(const PatternMatch& block)>;

// Finds the blocks in `search_text`, converts each, and replaces every
// occurrence of each block's original text in `working_text` by its
// converted form, in match order.
std::string rewrite_blocks(std::string_view search_text, std::string working_text,
                           const Pattern& block_pattern, const BlockConverter& convert, CaseMode mode);

}  // namespace dede
