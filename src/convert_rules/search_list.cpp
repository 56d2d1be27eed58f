/*
 * Turns search-result list blocks into search blocks for PC or mobile templates. The text
 * converters normalise spacing, find each block and hand it to convert_search_block, which reads
 * the block's values and applies the rule list of the template kind. The two lists differ only in
 * their link and short-title rules, and the two converters also in the number of blank-squeezing
 * passes.
 */
#include "convert_rules/search_list.h"

#include <vector>

#include "convert_rules/rule.h"
#include "convert_rules/rule_primitives.h"

namespace dede {
namespace {

// Rules for both kinds, with the link and short-title rules of each kind in
// their places.
std::vector<Rule> search_block_rules(Rule link, Rule shorttitle) {
    // The head pattern takes everything up to the first closing brace, so the original attributes
    // vanish with it and survive only through spliced values. The field patterns likewise run to
    // the first "/]" and swallow any attributes.
    return {
        Rule::pattern(R"~(\{dede:list(.*?)\})~", "{nuvok:search num=")
            .splicing(Splice::page_size, " order=oppose}", "{nuvok:search num=15 order=oppose}"),
        std::move(link),
        Rule::literal("[field:title/]", "[search:title len=")
            .splicing(Splice::title_length, " mark=1]", "[search:title mark=1]"),
        Rule::literal("[field:fulltitle/]", "[search:title mark=1]"),
        Rule::literal("[field:litpic/]", "[search:ico]"),
        Rule::pattern(R"~(\[field:description(.*?)\/])~", "[search:description]"),
        Rule::pattern(R"~(\[field:pubdate(.*?)\/])~", "[search:date style=")
            .splicing(Splice::date_format, "]", "[search:date style=Y-m-d]"),
        Rule::literal("[field:click/]", "[search:visits]"),
        Rule::literal("[field:picname/]", "[search:ico]"),
        Rule::literal("[field:info/]", "[search:description]"),
        Rule::literal("[field:infos/]", "[search:description]"),
        Rule::literal("[field:global.autoindex/]", "[search:i]"),
        std::move(shorttitle),
        // Only a writer field followed by a blank, which goes with it.
        Rule::literal("[field:writer/] ", "[search:author]"),
        Rule::literal("[field:source/]", "[search:source]"),
        Rule::literal("[field:scores/]", "[search:likes]"),
        Rule::literal("[field:goodpost/]", "[search:likeslink]"),
        Rule::literal("[field:badpost/]", "[search:oppose]"),
        Rule::literal("[field:typename/]", "[search:sortname]"),
        Rule::literal("[field:typeurl/]", "[search:sortlink]"),
        Rule::literal("[field:filename/]", "[search:link]"),
        Rule::literal("{/dede:list}", "{/nuvok:search}"),
    };
}

const std::vector<Rule>& search_rules(TemplateKind kind) {
    static const std::vector<Rule> pc =
        search_block_rules(Rule::literal("[field:arcurl/]", "[search:link]"),
                           Rule::literal("[field:shorttitle/]", "[search:title]"));
    static const std::vector<Rule> mobile = search_block_rules(
        Rule::href("[search:link]"), Rule::literal("[field:shorttitle/]", "[search:title mark=1]"));
    return kind == TemplateKind::pc ? pc : mobile;
}

std::string convert_search_lists(std::string_view text, TemplateKind kind, int blank_passes) {
    // No blank is required after "list", so an opening without attributes matches too.
    static const Pattern block(R"~(\{dede:list(.*?)\{\/dede:list\})~");
    const std::string normalised = normalize_tag_spacing(text, blank_passes);
    const auto convert = [kind](const PatternMatch& match) {
        return std::optional<std::string>(convert_search_block(match.whole, kind));
    };
    // Search and working text are equal here, so each block is found verbatim; identical blocks
    // all receive the same conversion.
    return rewrite_blocks(normalised, normalised, block, convert, CaseMode::insensitive);
}

}  // namespace

std::string convert_search_block(std::string_view block, TemplateKind kind) {
    // The values come from the untouched block, because the first rule replaces the head that
    // holds the attributes. Spacing is left to the caller.
    return apply_rules(block, search_rules(kind), read_block_values(block));
}

// Fourteen halvings reduce a run of up to 16384 blanks to one.
std::string convert_pc_search_list(std::string_view text) {
    return convert_search_lists(text, TemplateKind::pc, 14);
}

// Seven halvings do so for runs of up to 128 blanks.
std::string convert_mobile_search_list(std::string_view text) {
    return convert_search_lists(text, TemplateKind::mobile, 7);
}

}  // namespace dede
