/*
 * Converts category blocks in two ways, chosen by the opening tag. A bare {dede:type} block loses
 * its wrapper and keeps its body with page tags in curly braces; a block with attributes becomes a
 * sort block for the category named by its typeid, with items in square brackets. Both converters
 * pick a rule list by template kind, rewrite each block on its own and leave the text around the
 * blocks alone.
 */
#include "convert_rules/type_block_stages.h"

#include <vector>

#include "convert_rules/attribute_readers.h"
#include "convert_rules/rule.h"
#include "convert_rules/rule_primitives.h"

namespace dede {
namespace {

// The wrapper goes; the fields become the current category's page tags.
const std::vector<Rule>& plain_type_rules(TemplateKind kind) {
    static const std::vector<Rule> pc = {
        Rule::literal("[field:typeurl/]", "{sort:link}", CaseMode::insensitive),
        Rule::literal("[field:typelink/]", "{sort:link}", CaseMode::insensitive),
        Rule::literal("[field:typename/]", "{sort:name}", CaseMode::insensitive),
        Rule::literal("[field:id/]", "{sort:scode}", CaseMode::insensitive),
        Rule::literal("{dede:type}", "", CaseMode::insensitive),
        Rule::literal("{/dede:type}", "", CaseMode::insensitive),
    };
    static const std::vector<Rule> mobile = {
        Rule::href("{sort:link}"),
        Rule::literal("[field:typename/]", "{sort:name}"),
        Rule::literal("{dede:type}", ""),
        Rule::literal("{/dede:type}", ""),
    };
    return kind == TemplateKind::pc ? pc : mobile;
}

// The block stays a wrapper: a sort block with square-bracket items.
const std::vector<Rule>& type_item_rules(TemplateKind kind) {
    static const std::vector<Rule> pc = {
        Rule::literal("[field:typeurl/]", "[sort:link]"),
        Rule::literal("[field:typelink/]", "[sort:link]"),
        Rule::literal("[field:typename/]", "[sort:name]"),
        Rule::literal("[field:description/]", "[sort:description]"),
        Rule::literal("{/dede:type}", "{/nuvok:sort}"),
    };
    static const std::vector<Rule> mobile = {
        Rule::href("[sort:link]"),
        Rule::literal("[field:typename/]", "[sort:name]"),
        Rule::literal("[field:description/]", "[sort:description]"),
        Rule::literal("{/dede:type}", "{/nuvok:sort}"),
    };
    return kind == TemplateKind::pc ? pc : mobile;
}

}  // namespace

std::string convert_plain_type_blocks(std::string_view text, TemplateKind kind) {
    // Only the bare opening matches. For PC, {dede:type}[field:typename/]{/dede:type} comes out as
    // {sort:name}, since the rules also delete both wrapper tags.
    static const Pattern block(R"~(\{dede:type\}(.*?)\{\/dede:type\})~");
    const std::vector<Rule>& rules = plain_type_rules(kind);
    const auto convert = [&](const PatternMatch& match) {
        return std::optional<std::string>(apply_rules(match.whole, rules, read_block_values(match.whole)));
    };
    return rewrite_blocks(text, std::string(text), block, convert, CaseMode::insensitive);
}

std::string convert_type_blocks(std::string_view text, TemplateKind kind) {
    // The blank after "type" keeps this pattern off bare blocks, so the two converters never claim
    // the same opening tag.
    static const Pattern block(R"~(\{dede:type (.*?)\{\/dede:type\})~");
    static const Pattern head(R"~(\{dede:type(.*?)\})~");
    const std::vector<Rule>& rules = type_item_rules(kind);
    const auto convert = [&](const PatternMatch& match) {
        // Without a typeid the block is still converted, with a Chinese request to enter the
        // category ID by hand standing in place of the scode value.
        const std::string category = extract_typeid(match.whole);
        const std::string opening = category.empty() ? "{nuvok:sort scode=无法正常获取到栏目ID请手动指定一下}"
                                                     : "{nuvok:sort scode=" + category + "}";
        // The block values are read from the original match, because the text passed to the rules
        // has already lost its attributes. The opening serves as a format string here, so it must
        // not contain characters with a meaning there, such as "$". The closing tag is left to the
        // rules.
        return std::optional<std::string>(apply_rules(pattern_replace_all(head, match.whole, opening), rules,
                                                      read_block_values(match.whole)));
    };
    return rewrite_blocks(text, std::string(text), block, convert, CaseMode::insensitive);
}

}  // namespace dede
