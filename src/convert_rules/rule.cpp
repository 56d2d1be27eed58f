/*
 * Builds rewrite rules and runs them over a text. A factory stores a literal or a compiled
 * pattern, splicing returns a copy that also takes in a block value, and apply settles the
 * replacement before it searches.
 */
#include "convert_rules/rule.h"

#include "convert_rules/attribute_readers.h"

namespace dede {
namespace {

const std::string& spliced_value(Splice splice, const BlockValues& values) {
    switch (splice) {
        case Splice::title_length:
            return values.title_length;
        case Splice::date_format:
            return values.date_format;
        case Splice::page_size:
            return values.page_size;
        case Splice::none:
            break;
    }
    static const std::string none;
    return none;
}

}  // namespace

BlockValues read_block_values(std::string_view block) {
    // Filled by position, so the readers must keep the member order of BlockValues; a swap would
    // still compile, as all are strings.
    return {extract_href(block), extract_titlelen(block), extract_mydate(block), extract_pagesize(block)};
}

Rule Rule::literal(std::string_view find, std::string_view replacement, CaseMode mode) {
    Rule rule;
    rule.find_ = find;
    rule.mode_ = mode;
    rule.replacement_ = replacement;
    return rule;
}

Rule Rule::pattern(std::string_view perl_syntax, std::string_view replacement) {
    Rule rule;
    rule.pattern_.emplace(perl_syntax);
    rule.replacement_ = replacement;
    return rule;
}

Rule Rule::href(std::string_view replacement) {
    Rule rule = literal("", replacement);
    rule.find_href_ = true;
    return rule;
}

Rule Rule::splicing(Splice value, std::string_view after, std::string_view fallback) const {
    Rule rule = *this;
    rule.splice_ = value;
    rule.after_ = after;
    rule.fallback_ = fallback;
    return rule;
}

std::string Rule::apply(std::string_view text, const BlockValues& values) const {
    std::string replacement = replacement_;
    if (splice_ != Splice::none) {
        const std::string& value = spliced_value(splice_, values);
        // A title length of 30 makes [list:title len=30]; an empty one falls back to [list:title].
        replacement = value.empty() ? fallback_ : replacement_ + value + after_;
    }
    if (pattern_) return pattern_replace_all(*pattern_, text, replacement);
    return replace_all_literal(text, find_href_ ? std::string_view(values.href) : std::string_view(find_),
                               replacement, mode_);
}

std::string apply_rules(std::string_view text, std::span<const Rule> rules, const BlockValues& values) {
    std::string result(text);
    // Each rule works on the output of those before it, so table order counts.
    for (const Rule& rule : rules) result = rule.apply(result, values);
    return result;
}

}  // namespace dede
