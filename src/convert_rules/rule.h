#pragma once
// One rewrite rule of a stage's rule table: a literal or a pattern, with a
// fixed replacement or one that splices in a value read from the block being
// converted.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "convert_rules/rule_primitives.h"

namespace dede {

// Values a block rule may use, read from the block as it was found.
struct BlockValues {
    std::string href;          // first double-quoted href value
    std::string title_length;  // titlelen
    std::string date_format;   // first MyDate format
    std::string page_size;     // pagesize
};

BlockValues read_block_values(std::string_view block);

enum class Splice { none, title_length, date_format, page_size };

class Rule {
public:
    static Rule literal(std::string_view find, std::string_view replacement,
                        CaseMode mode = CaseMode::sensitive);
    static Rule pattern(std::string_view perl_syntax, std::string_view replacement);
    // Every occurrence of the block's href value (nothing when it has none).
    static Rule href(std::string_view replacement);

    // The replacement becomes the given one + the value + `after`, or
    // `fallback` when the block has no such value.
    Rule splicing(Splice value, std::string_view after, std::string_view fallback) const;

    std::string apply(std::string_view text, const BlockValues& values = {}) const;

private:
    Rule() = default;

    std::string find_;
    std::optional<Pattern> pattern_;
    bool find_href_ = false;
    CaseMode mode_ = CaseMode::sensitive;
    std::string replacement_;
    Splice splice_ = Splice::none;
    std::string after_;
    std::string fallback_;
};

std::string apply_rules(std::string_view text, std::span<const Rule> rules, const BlockValues& values = {});

}  // namespace dede
