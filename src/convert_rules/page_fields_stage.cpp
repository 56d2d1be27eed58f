#include "convert_rules/page_fields_stage.h"

#include <vector>

#include "convert_rules/rule.h"
#include "convert_rules/rule_primitives.h"

namespace dede {
namespace {

const std::vector<Rule>& category_and_article_rules() {
    static const std::vector<Rule> rules = {
        Rule::literal("{dede:field name='typename'/}", "{sort:name}", CaseMode::insensitive),
        Rule::literal("{dede:field name='typeurl'/}", "{sort:link}", CaseMode::insensitive),
        // Functions and formats inside these tags go with the tag.
        Rule::pattern(R"~(\{dede:field.pubdate(.*?)\/\})~", "{content:date}"),
        Rule::pattern(R"~(\{dede:field.source(.*?)\/\})~", "{content:source}"),
        Rule::pattern(R"~(\{dede:field.body(.*?)\/\})~", "{content:content}"),
        Rule::pattern(R"~(\{dede:field.writer(.*?)\/\})~", "{content:author}"),
        Rule::pattern(R"~(\{dede:field.shorttitle(.*?)\/\})~", "{content:subtitle}"),
    };
    return rules;
}

// Every tag list becomes the list of the current content's tags.
const std::vector<Rule>& tag_list_rules() {
    static const std::vector<Rule> rules = {
        Rule::pattern(R"~(\{dede:tag(.*?)\})~", "{nuvok:tags id={content:id}}"),
        Rule::pattern(R"~(\{\/dede:tag(.*?)\})~", "{/nuvok:tags}"),
        Rule::pattern(R"~(\[field:link(.*?)\/\])~", "[tags:link]"),
        Rule::pattern(R"~(\[field:tag(.*?)\/\])~", "[tags:text]"),
    };
    return rules;
}

const std::vector<Rule>& product_image_rules() {
    static const std::vector<Rule> rules = {
        Rule::pattern(R"~(\{dede:productimagelist(.*?)\})~", "{nuvok:pics num=3 id={content:id}}"),
        Rule::pattern(R"~(\[field:imgsrc(.*?)\/\])~", "[pics:src]"),
        Rule::pattern(R"~(\{\/dede:productimagelist(.*?)\})~", "{/nuvok:pics}"),
    };
    return rules;
}

const std::vector<Rule>& page_level_rules() {
    static const std::vector<Rule> rules = {
        Rule::pattern(R"~(\{dede:global.cfg_mobileurl(.*?)dede:field.id\/\})~", "{nuvok:pageurl}"),
        Rule::pattern(R"~(\{dede:field.content(.*?)\/\})~", "{content:content}"),
        Rule::literal("{dede:global.cfg_mobileurl/}/index.php", "{nuvok:pageurl}", CaseMode::insensitive),
        Rule::pattern(R"~(\{dede:field name='position'(.*?)\/\})~", "{nuvok:position separator=>> }"),
        Rule::pattern(R"~(\{dede:field.position(.*?)\/\})~", "{nuvok:position separator=>> }"),
    };
    return rules;
}

BlockConverter rules_converter(const std::vector<Rule>& rules) {
    return [&rules](const PatternMatch& block) {
        return std::optional<std::string>(apply_rules(block.whole, rules));
    };
}

// The image tests come first: "preimg" also holds "pre".
std::optional<std::string> convert_prenext(const PatternMatch& tag) {
    struct Choice {
        std::string_view word;
        std::string_view replacement;
    };
    static const Choice choices[] = {
        {"preimg", "{content:preico}"},
        {"nextimg", "{content:nextico}"},
        {"pre", "上一篇：{content:precontent}"},
        {"next", "下一篇：{content:nextcontent}"},
    };
    for (const Choice& choice : choices) {
        if (find_text(tag.group(1), choice.word) > 0) return std::string(choice.replacement);
    }
    return std::nullopt;
}

}  // namespace

std::string convert_mobile_page_address(std::string_view text) {
    // The page-level rule for this address, kept to one content-page address:
    // before the site-wide stage the id tag is still everywhere, and a match
    // running on across quotes, blanks or lines would swallow all between a
    // mobile home link and the next id tag. List addresses are left to the
    // later stages, as before.
    static const Rule address = Rule::pattern(
        R"~(\{dede:global.cfg_mobileurl([^"'<>\s]*?)view\.php\?aid=\{dede:field.id\/\})~", "{nuvok:pageurl}");
    return address.apply(text);
}

std::string convert_page_fields(std::string_view text) {
    static const Pattern tag_list(R"~(\{dede:tag(.*?)\/dede:tag\})~");
    static const Pattern product_images(R"~(\{dede:productimagelist(.*?)\/dede:productimagelist\})~");
    static const Pattern prenext(R"~(\{dede:prenext(.*?)\/\})~");

    // Blocks are found in the stage input; one that the field rules already
    // changed is no longer found in the working text and stays as they left it.
    std::string working = apply_rules(text, category_and_article_rules());
    working = rewrite_blocks(text, std::move(working), tag_list, rules_converter(tag_list_rules()),
                             CaseMode::sensitive);
    working = rewrite_blocks(text, std::move(working), product_images, rules_converter(product_image_rules()),
                             CaseMode::sensitive);
    working = rewrite_blocks(text, std::move(working), prenext, convert_prenext, CaseMode::sensitive);
    return apply_rules(working, page_level_rules());
}

}  // namespace dede
