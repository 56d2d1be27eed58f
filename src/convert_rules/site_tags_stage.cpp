/*
 * Runs the site-wide conversions over a whole template in a fixed sequence: spacing, include tags,
 * meta tags, the table of literal and pattern rules, and finally friend-link blocks. Each step
 * works on the result of the one before, except that friend-link blocks are located in the
 * normalised text and replaced in the current one. The rule table is built on first use and shared
 * by later calls. The converters for meta tags and friend links return nullopt to keep what they
 * do not recognise.
 */
#include "convert_rules/site_tags_stage.h"

#include <initializer_list>
#include <vector>

#include "convert_rules/attribute_readers.h"
#include "convert_rules/rule.h"
#include "convert_rules/rule_primitives.h"

namespace dede {
namespace {

constexpr int kBlankPasses = 14;

// The list only refers to an array that lives as long as the braced expression creating it, so
// rows are for immediate use as an argument and must not be kept.
struct TagRow {
    std::initializer_list<std::string_view> sources;  // case-insensitive literals, applied in order
    std::string_view replacement;
};

// Flattens the rows into one rule per source, in order: the row with cfg_mc, cfg_gs and gsmc
// yields three rules that all write {nuvok:companyname}.
std::vector<Rule> literal_rows(std::initializer_list<TagRow> rows) {
    std::vector<Rule> rules;
    for (const TagRow& row : rows) {
        for (std::string_view source : row.sources) {
            rules.push_back(Rule::literal(source, row.replacement, CaseMode::insensitive));
        }
    }
    return rules;
}

void append(std::vector<Rule>& rules, std::vector<Rule> more) {
    rules.insert(rules.end(), more.begin(), more.end());
}

// The global and page tags, in their fixed order (later rows may rely on
// earlier ones having run, as the keyword tag does).
std::vector<Rule> build_tag_table() {
    // These literals cover a whole tag including its "/}", and count on the spacing pass having
    // removed blanks before it. The long counter row contains field tags of its own, so a rule
    // rewriting one of those must come after it.
    std::vector<Rule> rules = literal_rows({
        {{"{dede:global.cfg_cmspath/}"}, "{nuvok:sitelpath}"},
        {{"{dede:global.cfg_mc/}", "{dede:global.cfg_gs/}", "{dede:global.gsmc/}"}, "{nuvok:companyname}"},
        {{"{dede:global.cfg_dz/}", "{dede:global.cfg_dizhi/}", "{dede:global.xzdz/}"},
         "{nuvok:companyaddress}"},
        {{"{dede:global.cfg_lx/}"}, "{nuvok:companycontact}"},
        {{"{dede:global.cfg_sz/}"}, "{nuvok:companyfax}"},
        {{"{dede:global.cfg_sina/}"}, "{label:sina}"},
        {{"{dede:global.cfg_add/}", "{dede:global.cfg_adress/}", "{dede:global.cfg_address/}",
          "{dede:global.cfg_adr/}"},
         "{nuvok:companyaddress}"},
        {{"{dede:global.tongji/}", "{dede:global.cfg_tongji/}"}, "{nuvok:sitestatistical}"},
        {{"{dede:global.cfg_banquan/}"}, "{nuvok:sitecopyright}"},
        {{"{dede:global.cfg_dh/}", "{dede:global.cfg_qytel/}", "{dede:global.cfg_dianhua/}",
          "{dede:global.xzdhhm/}", "{dede:global.cfg_tel/}", "{dede:global.tel/}", "{dede:global.cfg_phone/}",
          "{dede:global.cfg_hm/}"},
         "{nuvok:companyphone}"},
        {{"{dede:global.cfg_weibo/}"}, "{label:weibo}"},
        {{"{dede:global.cfg_kf/}"}, "{nuvok:sitestatistical}"},
        {{"{dede:global.cfg_jszc/}", "{dede:global.cfg_adminname/}"}, "{nuvok:companycontact}"},
        {{"{dede:global.cfg_sj/}", "{dede:global.cfg_shouji/}", "{dede:global.cfg_mobile/}",
          "{dede:global.cfg_kefutel/}"},
         "{nuvok:companymobile}"},
        {{"{dede:global.cfg_qq/}", "{dede:global.cfg_kefu/}", "{dede:global.cfg_qqone/}",
          "{dede:global.cfg_qqtwo/}", "{dede:global.cfg_qqthree/}", "{dede:global.qqfour/}",
          "{dede:global.qqfive/}"},
         "{nuvok:companyqq}"},
        {{"{dede:global.cfg_basehost/}"}, "{nuvok:sitedomain}"},
        {{"{dede:global.cfg_yx/}", "{dede:global.cfg_gmail/}", "{dede:global.cfg_youxiang/}",
          "{dede:global.dzyx/}", "{dede:global.cfg_email/}", "{dede:global.cfg_mail/}"},
         "{nuvok:companyemail}"},
        {{"{dede:global.cfg_wx/}", "{dede:global.cfg_weixing/}"}, "{nuvok:companyweixin}"},
        {{"{dede:global.cfg_wb/}"}, "{label:weibo}"},
        {{"{dede:global.cfg_zuobiao/}"}, "{label:zuobiao}"},
        {{"{dede:global.cfg_jd/}"}, "{label:jingdu}"},
        {{"{dede:global.cfg_wd/}"}, "{label:weidu}"},
        // The visit counter exactly as DedeCMS writes it: no blank before type.
        {{R"~(<script src="{dede:field name='phpurl'/}/count.php?view=yes&aid={dede:field name='id'/}&mid={dede:field name='mid'/}"type='text/javascript' language="javascript"></script>)~"},
         "{content:visits}"},
    });
    rules.push_back(Rule::pattern(R"~(\{dede:global name='keyword'(.*?)\/\})~", "{nuvok:keyword}"));
    // The whole title content is discarded, tags and line breaks included, so wording fixed in the
    // template gives way to {nuvok:pagetitle}.
    rules.push_back(Rule::pattern("<title>(.*?)</title>", "<title>{nuvok:pagetitle}</title>"));
    // An empty replacement deletes the tag, as for cfg_version. The picname tag is listed in both
    // quote styles because a literal must agree in its quotes.
    append(
        rules,
        literal_rows({
            {{"{dede:global.cfg_webname/}"}, "{nuvok:pagetitle}"},
            {{"{dede:global.cfg_keywords/}"}, "{nuvok:sitekeywords}"},
            {{"{dede:global.cfg_description/}"}, "{nuvok:sitedescription}"},
            {{"{dede:global.cfg_indexurl/}"}, "{nuvok:sitepath}"},
            {{"{dede:global.cfg_soft_lang/}"}, "utf-8"},
            {{"{dede:global.cfg_version/}"}, ""},
            {{"{dede:global.cfg_beian/}"}, "{nuvok:siteicp}"},
            {{"{dede:global.cfg_powerby/}"}, "{nuvok:sitecopyright}"},
            {{"{dede:global.cfg_templets_skin/}"}, "{nuvok:sitetplpath}"},
            {{"{dede:global.cfg_indexname/}"}, "首页"},
            {{"{dede:adminname/}"}, "{content:author}"},
            {{"{dede:global.cfg_fax/}", "{dede:global.cfg_chuanzhen/}"}, "{nuvok:companyfax}"},
            {{"{dede:field.title/}"}, "{content:title}"},
            {{"{dede:field.description/}"}, "{content:description}"},
            {{"{dede:field.reid/}"}, "{sort:pcode}"},
            {{"{dede:field.id/}"}, "{sort:scode}"},
            {{"{dede:field.typeimg/}", "{dede:field name='picname'/}", R"~({dede:field name="picname"/})~"},
             "{sort:pic}"},
            {{"{dede:field.litpic/}"}, "{content:ico}"},
            {{"{dede:field.typename/}"}, "{sort:name}"},
            {{"{dede:field.typeurl/}"}, "{sort:link}"},
        }));
    // The literal row above takes only the bare description tag; this one takes the form with a
    // function attribute, up to the first closing brace, and puts a blank before the result.
    rules.push_back(Rule::pattern(R"~(\{dede:field.description function(.*?)\})~", " {content:description}"));
    // The rows for form names and addresses act on the whole page, not just inside forms: name="q"
    // becomes name="keyword" wherever it stands in double quotes.
    append(rules,
           literal_rows({
               {{R"~({dede:field name='typeid' function="GetTopTypename(@me)"/})~"}, " {sort:topname}"},
               {{R"~({dede:field name='typeid' function="GetTopTypenameen(@me)"/})~"}, " {sort:subname}"},
               {{"{dede:field.typeid/}"}, "{sort:scode}"},
               {{"{dede:global name='keyword' function='RemoveXSS(@me)'/}"}, "{nuvok:keyword}"},
               {{"/plus/diy.php"}, "{nuvok:msgaction}"},
               {{R"~(name="name")~"}, R"~(name="contacts")~"},
               {{R"~(name="q")~"}, R"~(name="keyword")~"},
               {{"/plus/search.php"}, "{nuvok:scaction}"},
               {{"{dede:global.cfg_cmsurl/}"}, "{nuvok:sitepath}"},
           }));
    return rules;
}

const std::vector<Rule>& tag_table() {
    static const std::vector<Rule> table = build_tag_table();
    return table;
}

std::optional<std::string> convert_meta(const PatternMatch& meta) {
    // The words are looked for in the whole tag, so one in the content attribute counts as well,
    // and a tag with both becomes the keywords tag. The old content is dropped.
    if (find_text(meta.whole, "keywords") > 0) {
        return R"~(<meta name="keywords" content="{nuvok:pagekeywords}" />)~";
    }
    if (find_text(meta.whole, "description") > 0) {
        return R"~(<meta name="description" content="{nuvok:pagedescription}" />)~";
    }
    // A tag with neither word, such as a plain charset declaration, stays unchanged.
    return std::nullopt;
}

// Every friend-link block becomes 30 links of group 1, as text or as logos.
std::optional<std::string> convert_flink(const PatternMatch& block) {
    // Group 1 ends just before "/dede:flink}", so for {dede:flink type='image'}x{/dede:flink} it
    // is " type='image'}x{". The body is therefore searched along with the attributes, and "text"
    // wins when both words occur.
    const std::string& attributes_and_body = block.group(1);
    if (find_text(attributes_and_body, "text") > 0) {
        return R"~({nuvok:link num=30 gid=1}<a href="[link:link]" target="_blank">[link:name]</a> {/nuvok:link})~";
    }
    if (find_text(attributes_and_body, "image") > 0) {
        return R"~({nuvok:link num=30 gid=1}<a href="[link:link]" target="_blank"><img src="[link:logo]" /></a> {/nuvok:link})~";
    }
    return std::nullopt;
}

}  // namespace

std::string convert_site_tags(std::string_view text) {
    static const Pattern include_tag(R"~(\{dede:include(.*?)\})~");
    static const Pattern meta_tag("<meta(.*?)>");
    static const Pattern flink_block(R"~(\{dede:flink(.*?)\/dede:flink\})~");

    const std::string normalised = normalize_tag_spacing(text, kBlankPasses);
    std::string current = rewrite_blocks(
        normalised, normalised, include_tag,
        [](const PatternMatch& tag) {
            return std::optional<std::string>("{include file=" + extract_include_filename(tag.whole) + "}");
        },
        CaseMode::sensitive);
    // The working text must be a copy of current, not a move from it, because the search text is a
    // view of the same string.
    current = rewrite_blocks(current, current, meta_tag, convert_meta, CaseMode::sensitive);
    current = apply_rules(current, tag_table());
    // Blocks are replaced by their exact text, so this step relies on the earlier ones leaving the
    // inside of a friend-link block unchanged. Moving current is possible here because the search
    // text is a separate string.
    return rewrite_blocks(normalised, std::move(current), flink_block, convert_flink, CaseMode::sensitive);
}

}  // namespace dede
