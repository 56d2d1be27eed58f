#include "convert_rules/navigation_blocks.h"

#include <vector>

#include "convert_rules/rule.h"
#include "convert_rules/rule_primitives.h"

namespace dede {
namespace {

// The item fields of a category, as "[P:…]" of the navigation level P. The
// mobile links to list.php go first, before their id is taken alone.
std::vector<Rule> navigation_item_rules(std::string_view level) {
    const std::string p = "[" + std::string(level) + ":";
    return {
        Rule::literal("{dede:global.cfg_mobileurl/}/list.php?tid=[field:id/]", p + "link]"),
        Rule::literal("list.php?tid=[field:id/]", p + "link]"),
        Rule::literal("list.php?tid=~id~", p + "link]"),
        Rule::literal("[field:typename/]", p + "name]"),
        Rule::pattern(R"~(\[field:typename\s[^\]]*\/\])~", p + "name]"),
        Rule::literal("[field:typeurl/]", p + "link]"),
        Rule::literal("[field:typelink/]", p + "link]"),
        Rule::literal("[field:id/]", p + "scode]"),
        Rule::literal("[field:typeid/]", p + "scode]"),
        Rule::literal("[field:reid/]", p + "pcode]"),
        Rule::literal("[field:typedir/]", p + "filename]"),
        Rule::literal("[field:description/]", p + "description]"),
        Rule::literal("[field:keywords/]", p + "keywords]"),
        Rule::literal("[field:seotitle/]", p + "title]"),
        Rule::literal("[field:typeimg/]", p + "pic]"),
        Rule::literal("[field:global.autoindex/]", p + "i]"),
        Rule::literal("[field:rel/]", ""),
        // The current item's style of DedeCMS names the same fields so.
        Rule::literal("~typelink~", p + "link]"),
        Rule::literal("~typename~", p + "name]"),
        Rule::literal("~id~", p + "scode]"),
        Rule::literal("~rel~", ""),
    };
}

// A channelartlist item is one category: its page tags, as the nine stages
// wrote them, name the item, and its lists without a category list it.
std::vector<Rule> channelartlist_item_rules() {
    std::vector<Rule> rules = {
        Rule::literal("{dede:global.cfg_mobileurl/}/list.php?tid={dede:field name='id'/}", "[nav:link]"),
        Rule::literal("list.php?tid={dede:field name='id'/}", "[nav:link]"),
        Rule::literal("{sort:link}", "[nav:link]"),
        Rule::literal("{sort:name}", "[nav:name]"),
        Rule::literal("{sort:scode}", "[nav:scode]"),
        Rule::literal("{sort:pcode}", "[nav:pcode]"),
        Rule::literal("{sort:pic}", "[nav:pic]"),
        Rule::literal("{dede:field name='id'/}", "[nav:scode]"),
        Rule::literal("{dede:field name='typelink'/}", "[nav:link]"),
        Rule::literal("{dede:field name='typedir'/}", "[nav:filename]"),
        Rule::literal("{dede:field name='description'/}", "[nav:description]"),
        Rule::literal("{nuvok:list scode=无法正常获取ID请手动指定一下分类ID ",
                      "{nuvok:list scode=[nav:scode] "),
        Rule::literal("{nuvok:list scode=请手动指定一下分类ID ", "{nuvok:list scode=[nav:scode] "),
    };
    return rules;
}

std::string with_attribute(std::string head, std::string_view name, const std::string& value) {
    if (!value.empty()) head += " " + std::string(name) + "=" + value;
    return head;
}

struct NavigationLevel {
    std::string_view name;    // "nav", "2nav"
    std::string_view parent;  // the parent given by the enclosing level, or empty
};

std::string navigation_block(const PatternMatch& block, PageContext context, NavigationLevel level) {
    const std::string& head = block.group(1);
    const std::string type = tag_attribute(head, "type");
    const std::string typeid_value = tag_attribute(head, "typeid");
    const bool top = type == "top";
    std::string parent;
    if (!level.parent.empty()) {
        parent = level.parent;
    } else if (top) {
        parent = "0";
    } else if (type == "self") {
        parent = "{sort:pcode}";
    } else if (!typeid_value.empty() && typeid_value != "0") {
        parent = typeid_value;
    } else {
        parent = context == PageContext::other ? "0" : "{sort:tcode}";
    }
    std::string opening = "{nuvok:" + std::string(level.name);
    opening = with_attribute(opening, "num", tag_attribute(head, "row"));
    opening = with_attribute(opening, "parent", parent) + "}";
    const std::vector<Rule> items = navigation_item_rules(level.name);
    const std::string body = apply_rules(block.group(2), items);
    const std::string current_style = tag_attribute(head, "currentstyle");
    std::string inner = body;
    if (!current_style.empty()) {
        // DedeCMS marks the current top category on a top-level bar, else the
        // current category itself.
        const std::string current = top ? "{sort:tcode}" : "{sort:scode}";
        inner = "{nuvok:if('[" + std::string(level.name) + ":scode]'=='" + current + "')}" +
                apply_rules(current_style, items) + "{else}" + body + "{/nuvok:if}";
    }
    return opening + inner + "{/nuvok:" + std::string(level.name) + "}";
}

const Pattern& channel_block() {
    static const Pattern block(R"~(\{dede:channel((?:\s[^}]*)?)\}(.*?)\{/dede:channel\})~");
    return block;
}

std::string convert_channels(std::string_view text, PageContext context, NavigationLevel level) {
    const auto convert = [&](const PatternMatch& block) {
        return std::optional<std::string>(navigation_block(block, context, level));
    };
    return rewrite_blocks(text, std::string(text), channel_block(), convert, CaseMode::sensitive);
}

std::string channelartlist_block(const PatternMatch& block, PageContext context) {
    const std::string& head = block.group(1);
    const std::string typeid_value = tag_attribute(head, "typeid");
    std::string opening = "{nuvok:nav";
    opening = with_attribute(opening, "num", tag_attribute(head, "row"));
    if (typeid_value.find(',') != std::string::npos) {
        opening += " scode=" + typeid_value;
    } else {
        opening += " parent=" + (typeid_value.empty() || typeid_value == "top" ? "0" : typeid_value);
    }
    // A channel inside is the sub-navigation of each item.
    const std::string body = convert_channels(apply_rules(block.group(2), channelartlist_item_rules()),
                                              context, {"2nav", "[nav:scode]"});
    return opening + "}" + body + "{/nuvok:nav}";
}

}  // namespace

std::string convert_channelartlist_blocks(std::string_view text, PageContext context) {
    static const Pattern block(R"~(\{dede:channelartlist((?:\s[^}]*)?)\}(.*?)\{/dede:channelartlist\})~");
    const auto convert = [&](const PatternMatch& match) {
        return std::optional<std::string>(channelartlist_block(match, context));
    };
    return rewrite_blocks(text, std::string(text), block, convert, CaseMode::sensitive);
}

std::string convert_channel_blocks(std::string_view text, PageContext context) {
    return convert_channels(text, context, {"nav", ""});
}

}  // namespace dede
