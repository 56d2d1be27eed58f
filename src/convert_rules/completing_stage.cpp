#include "convert_rules/completing_stage.h"

#include <vector>

#include "common/nuvok_names.h"
#include "convert_rules/commented_constructs.h"
#include "convert_rules/completing_context.h"
#include "convert_rules/list_completion.h"
#include "convert_rules/navigation_blocks.h"
#include "convert_rules/rule.h"
#include "convert_rules/rule_primitives.h"
#include "convert_rules/slide_stage.h"

namespace dede {
namespace {

struct StageText {
    std::string_view source;
    std::string text;
    TemplateKind kind;
    PageContext context;
};

// {dede:field.X/} and {dede:field name='X'/} of an item's or a category's
// page; a function or other attribute goes with the tag.
struct FieldTag {
    std::string_view name;
    std::string_view replacement;
};
constexpr FieldTag kFieldTags[] = {
    {"title", "{content:title}"},
    {"keywords", "{nuvok:pagekeywords}"},
    {"description", "{content:description}"},
    {"introduce", "{content:content}"},
    {"body", "{content:content}"},
    {"content", "{content:content}"},
    {"id", "{content:id}"},
    {"aid", "{content:id}"},
    {"arcurl", "{content:link}"},
    {"litpic", "{content:ico}"},
    {"image", R"~(<img src="{content:ico}" alt="{content:title}" />)~"},
    {"click", "{content:visits}"},
    {"goodpost", "{content:likes}"},
    {"scores", "{content:likes}"},
    {"badpost", "{content:oppose}"},
    {"pubdate", "{content:date}"},
    {"senddate", "{content:date}"},
    {"writer", "{content:author}"},
    {"source", "{content:source}"},
    {"shorttitle", "{content:subtitle}"},
    {"color", "{content:titlecolor}"},
    {"tags", "{content:tags}"},
    {"typeid", "{sort:scode}"},
    {"typename", "{sort:name}"},
    {"typeurl", "{sort:link}"},
    {"typelink", "{sort:link}"},
    {"typedir", "{sort:link}"},
    {"reid", "{sort:pcode}"},
    {"nowpage", "{page:current}"},
    {"totalpage", "{page:count}"},
};

std::vector<Rule> field_tag_rules() {
    std::vector<Rule> rules;
    for (const FieldTag& tag : kFieldTags) {
        const std::string name(tag.name);
        rules.push_back(
            Rule::pattern(R"~(\{dede:field\.)~" + name + R"~((?:\s[^{}]*?)?/\})~", tag.replacement));
        rules.push_back(Rule::pattern(R"~(\{dede:field name=['"])~" + name + R"~(['"](?:\s[^{}]*?)?/\})~",
                                      tag.replacement));
    }
    return rules;
}

// A list page has no item: its page tags name the category.
std::vector<Rule> category_page_rules() {
    return {
        Rule::literal("{content:title}", "{sort:name}"),
        Rule::literal("{content:description}", "{sort:description}"),
        Rule::literal("{content:ico}", "{sort:pic}"),
    };
}

// Site-wide tags and addresses the first stage has no row for.
std::vector<Rule> site_rules() {
    return {
        Rule::pattern(R"~(\{dede:global name=['"](\w+)['"]\s*/\})~", "{dede:global.$1/}"),
        Rule::literal("{dede:global.cfg_cmsurl/}", "{nuvok:sitepath}", CaseMode::insensitive),
        Rule::literal("{dede:global.cfg_templeturl/}/default", "{nuvok:sitetplpath}", CaseMode::insensitive),
        Rule::literal("{dede:global.cfg_templeturl/}", "{nuvok:sitepath}/template", CaseMode::insensitive),
        Rule::literal("{dede:global.cfg_mobileurl/}/assets", "{nuvok:sitetplpath}/assets",
                      CaseMode::insensitive),
        Rule::literal("{dede:global.cfg_mobileurl/}/index.php", "{nuvok:siteindex}", CaseMode::insensitive),
        Rule::literal("{dede:global.cfg_mobileurl/}", "{nuvok:sitepath}", CaseMode::insensitive),
        Rule::literal("{dede:global.cfg_memberurl/}/index.php", "{nuvok:ucenter}", CaseMode::insensitive),
        Rule::literal("{dede:global.cfg_memberurl/}/login.php", "{nuvok:login}", CaseMode::insensitive),
        Rule::literal("{dede:global.cfg_memberurl/}/index_do.php?fmdo=user&dopost=regnew", "{nuvok:register}",
                      CaseMode::insensitive),
        Rule::literal("{dede:global.art_shortname/}", ".html", CaseMode::insensitive),
        // The visit counter written with blanks: NuvokCMS counts by itself and
        // shows the count.
        Rule::pattern(R"~(<script[^<>]*?/count\.php\?view=yes[^<>]*>\s*</script>)~", "{content:visits}"),
        // NuvokCMS shows the whole body on one page.
        Rule::pattern(R"~(\{dede:pagebreak(?:\s[^}]*)?/\})~", ""),
    };
}

// Custom tags and ad codes: the labels the run writes from mytag and myad,
// under the names both take from label_name().
std::string convert_named_blocks(std::string_view text) {
    static const Pattern single(R"~(\{dede:(mytag|myad)(\s[^{}]*?)/\})~");
    static const Pattern paired(R"~(\{dede:(mytag|myad)(\s[^{}]*?)\}.*?\{/dede:\1\})~");
    const auto label = [](const PatternMatch& match) -> std::optional<std::string> {
        const std::string name = tag_attribute(match.group(2), "name");
        if (name.empty()) return std::nullopt;
        const NamedBlock block = match.group(1) == "mytag" ? NamedBlock::mytag : NamedBlock::myad;
        return "{label:" + label_name(block, name) + "}";
    };
    std::string result = rewrite_blocks(text, std::string(text), single, label, CaseMode::sensitive);
    return rewrite_blocks(result, result, paired, label, CaseMode::sensitive);
}

// DedeCMS's mobile pages link to its own m/ scripts; NuvokCMS serves the
// mobile theme at the site's own addresses.
std::vector<Rule> mobile_rules() {
    return {
        Rule::literal(R"~(href="index.php")~", R"~(href="{nuvok:siteindex}")~"),
        Rule::literal("href='index.php'", "href='{nuvok:siteindex}'"),
    };
}

using Step = void (*)(StageText&);

void apply(StageText& stage, const std::vector<Rule>& rules) { stage.text = apply_rules(stage.text, rules); }

// The steps in their order: list heads get back their attributes while they
// still pair with the source's; navigation blocks take their lists and page
// tags before any general rule meets them; the comments come last.
constexpr Step kSteps[] = {
    // Batches leave slide blocks to the hand; with a group they convert.
    [](StageText& s) { s.text = convert_myppt_blocks(s.text); },
    [](StageText& s) { s.text = complete_list_heads(s.source, s.text); },
    [](StageText& s) { s.text = complete_tag_heads(s.source, s.text, s.context); },
    [](StageText& s) { s.text = convert_channelartlist_blocks(s.text, s.context); },
    [](StageText& s) { s.text = convert_channel_blocks(s.text, s.context); },
    [](StageText& s) { s.text = convert_single_table_lists(s.text, s.context); },
    [](StageText& s) { s.text = complete_whole_site_lists(s.text, s.context); },
    [](StageText& s) { s.text = complete_list_fields(s.text); },
    [](StageText& s) { s.text = request_unfetched_list_fields(s.text); },
    [](StageText& s) { s.text = convert_picture_blocks(s.text); },
    [](StageText& s) { s.text = convert_friend_links(s.text); },
    [](StageText& s) {
        static const std::vector<Rule> rules = site_rules();
        apply(s, rules);
    },
    [](StageText& s) { s.text = convert_named_blocks(s.text); },
    [](StageText& s) {
        static const std::vector<Rule> rules = mobile_rules();
        if (s.kind == TemplateKind::mobile) apply(s, rules);
    },
    [](StageText& s) {
        static const std::vector<Rule> rules = field_tag_rules();
        apply(s, rules);
    },
    [](StageText& s) {
        static const std::vector<Rule> rules = category_page_rules();
        if (s.context == PageContext::category) apply(s, rules);
    },
    [](StageText& s) { s.text = comment_out_dede_constructs(s.text); },
};

}  // namespace

std::string complete_template(std::string_view source, std::string_view converted, TemplateKind kind) {
    StageText stage{source, std::string(converted), kind, page_context(converted)};
    for (Step step : kSteps) step(stage);
    return std::move(stage.text);
}

}  // namespace dede
