/*
 * Rewrites each slide block in two steps: its opening tag is rebuilt from the typeid and row read
 * out of the original block, then the item rules rename the field tags and the closing tag. For
 * group 3 and a row of 5 the opening is {nuvok:slide gid=3 num=5}; without a row, num is left out.
 */
#include "convert_rules/slide_stage.h"

#include <vector>

#include "convert_rules/attribute_readers.h"
#include "convert_rules/rule.h"
#include "convert_rules/rule_primitives.h"

namespace dede {
namespace {

const std::vector<Rule>& slide_item_rules() {
    static const std::vector<Rule> rules = {
        Rule::literal("[field:url/]", "[slide:link]"),
        Rule::literal("[field:pic/]", "[slide:src]"),
        Rule::pattern(R"~(\[field:title(.*?)\])~", "[slide:title]"),
        Rule::literal("{/dede:myppt}", "{/nuvok:slide}"),
    };
    return rules;
}

// The typeid names the slide group; without one the user must fill it in.
std::string slide_opening(std::string_view block) {
    const std::string group = extract_typeid(block);
    const std::string count = extract_row(block);
    std::string opening =
        "{nuvok:slide gid=" + (group.empty() ? std::string("无法正常获取到栏目ID请手动指定一下") : group);
    if (!count.empty()) opening += " num=" + count;
    return opening + "}";
}

}  // namespace

std::string convert_myppt_blocks(std::string_view text) {
    static const Pattern block(R"~(\{dede:myppt (.*?)\{\/dede:myppt\})~");
    static const Pattern head(R"~(\{dede:myppt(.*?)\})~");
    const auto convert = [](const PatternMatch& match) {
        // The opening is used as a format string, so a "$", backslash or parenthesis in it would
        // be interpreted, not copied.
        return std::optional<std::string>(apply_rules(
            pattern_replace_all(head, match.whole, slide_opening(match.whole)), slide_item_rules()));
    };
    return rewrite_blocks(text, std::string(text), block, convert, CaseMode::insensitive);
}

}  // namespace dede
