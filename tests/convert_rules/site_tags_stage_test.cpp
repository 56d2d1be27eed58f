/*
 * Checks convert_site_tags, which takes a whole template and rewrites what is common to a site:
 * includes, meta tags, global values, the visit counter and friend links. Spacing is normalised
 * first, so the later rules can rely on one spelling of a tag. After that the order decides,
 * because a longer form must be handled before a rule for one of its parts changes it. Many cases
 * therefore check which of two possible rules wins.
 */
#include "convert_rules/site_tags_stage.h"

#include <gtest/gtest.h>

#include <string>

namespace dede {
namespace {

struct Case {
    std::string input, expected;
};

void expect_cases(const std::initializer_list<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(convert_site_tags(c.input), c.expected) << c.input;
}

// The extension .htm becomes .html, and a trailing _m is cut off, so head.htm and head_m.htm lead
// to the same file. Without a filename the tag is still replaced, with an empty file value.
TEST(SiteTags, IncludeTags) {
    expect_cases({
        {"{dede:include filename='head.htm'/}", "{include file=head.html}"},
        {"{dede:include filename='head_m.htm'/}", "{include file=head.html}"},
        {R"~({dede:include filename="head.htm"/})~", "{include file=head.html}"},
        {"{dede:include filename = 'foot.htm' /}", "{include file=foot.html}"},
        {"{dede:include/}", "{include file=}"},
        // Substitution is case-sensitive: the capitalised tag is not found.
        {"{DEDE:INCLUDE filename='a.htm'/}", "{DEDE:INCLUDE filename='a.htm'/}"},
    });
}

// A tag that mentions keywords or description is replaced whole by a fixed one, and its old
// content is lost. Other meta tags stay, as does one written <META.
TEST(SiteTags, MetaTags) {
    const std::string keywords = R"~(<meta name="keywords" content="{nuvok:pagekeywords}" />)~";
    const std::string description = R"~(<meta name="description" content="{nuvok:pagedescription}" />)~";
    expect_cases({
        {R"~(<meta name="keywords" content="{dede:field.keywords/}" />)~", keywords},
        {R"~(<meta name="description" content="x">)~", description},
        {R"~(<meta name="keywords description">)~", keywords},  // keywords wins
        {R"~(<meta charset="utf-8">)~", R"~(<meta charset="utf-8">)~"},
        {R"~(<META name="keywords">)~", R"~(<META name="keywords">)~"},
    });
}

// Inside a title element the page title and site name collapse into one {nuvok:pagetitle}, even
// across a line break; outside it each tag is converted by itself. The combined rule must
// therefore come before the single ones. GetTopTypenameen begins with GetTopTypename, so those two
// rules have to look at what follows the shared part. Tags replaced because of a function
// attribute gain a leading blank.
TEST(SiteTags, GlobalAndPageTagsInTableOrder) {
    expect_cases({
        {"{DEDE:GLOBAL.CFG_TEL/}", "{nuvok:companyphone}"},
        {"{dede:global.cfg_lx/}", "{nuvok:companycontact}"},
        {"{dede:global.cfg_basehost/}", "{nuvok:sitedomain}"},
        {"{dede:global.cfg_cmspath/}", "{nuvok:sitelpath}"},
        {"{dede:global.qqfive/}", "{nuvok:companyqq}"},
        {"{dede:global.cfg_chuanzhen/}", "{nuvok:companyfax}"},
        {"{dede:global.cfg_soft_lang/}|{dede:global.cfg_version/}|{dede:global.cfg_indexname/}",
         "utf-8||首页"},
        {"<title>{dede:field.title/}\n_{dede:global.cfg_webname/}</title>",
         "<title>{nuvok:pagetitle}</title>"},
        {"{dede:field.title/} {dede:global.cfg_webname/}", "{content:title} {nuvok:pagetitle}"},
        {"{dede:field.description function='cn_substr(@me,80)'/}", " {content:description}"},
        {"{dede:field name='picname'/}{dede:field name=\"picname\"/}", "{sort:pic}{sort:pic}"},
        {R"~({dede:field name='typeid' function="GetTopTypename(@me)"/})~", " {sort:topname}"},
        {R"~({dede:field name='typeid' function="GetTopTypenameen(@me)"/})~", " {sort:subname}"},
        // The pattern takes the exact-case keyword tag; the literal rule after it the others.
        {"{dede:global name='keyword' function='RemoveXSS(@me)'/}", "{nuvok:keyword}"},
        {"{DEDE:GLOBAL NAME='KEYWORD' FUNCTION='REMOVEXSS(@ME)'/}", "{nuvok:keyword}"},
        {R"~(<form action="/plus/search.php"><input name="q"><input name="name">)~",
         R"~(<form action="{nuvok:scaction}"><input name="keyword"><input name="contacts">)~"},
        {"/plus/diy.php", "{nuvok:msgaction}"},
        {"{dede:global.cfg_cmsurl/}/x", "{nuvok:sitepath}/x"},
        // Spacing normalisation reaches everything, script and style included.
        {"a = b;  }", "a=b;}"},
    });
}

// The counter is matched as one fixed text that has no blank between the src value and type=.
TEST(SiteTags, VisitCounterOnlyInItsExactForm) {
    const std::string counter =
        R"~(<script src="{dede:field name='phpurl'/}/count.php?view=yes&aid={dede:field name='id'/}&mid={dede:field name='mid'/}"type='text/javascript' language="javascript"></script>)~";
    EXPECT_EQ(convert_site_tags(counter), "{content:visits}");
    std::string spaced = counter;
    // Spacing normalisation does not help here: a single blank before type= is not squeezed away,
    // so the whole script has to come back unchanged, field tags included.
    spaced.insert(spaced.find("type="), " ");
    EXPECT_EQ(convert_site_tags(spaced), spaced);
}

// The results are two fixed texts: row and the body of the block have no effect, and num=30 gid=1
// is written each time. Only the opening tag chooses between them, and 'text' wins over 'image'
// even when it is the value of another attribute such as titlelen. With neither value the block
// stays.
TEST(SiteTags, FriendLinkBlocks) {
    const std::string text_links =
        R"~({nuvok:link num=30 gid=1}<a href="[link:link]" target="_blank">[link:name]</a> {/nuvok:link})~";
    const std::string image_links =
        R"~({nuvok:link num=30 gid=1}<a href="[link:link]" target="_blank"><img src="[link:logo]" /></a> {/nuvok:link})~";
    expect_cases({
        {"{dede:flink row='8' type='text'}[field:link/]{/dede:flink}", text_links},
        {"{dede:flink type='image'}\n[field:link/]\n{/dede:flink}", image_links},
        {"{dede:flink type='image' titlelen='text'}{/dede:flink}", text_links},
        {"{dede:flink row='8'}[field:link/]{/dede:flink}", "{dede:flink row='8'}[field:link/]{/dede:flink}"},
        // Found in the normalised text, so an inner tag that the table
        // changed keeps the block from being found.
        {"{dede:flink type='text'}{dede:global.cfg_webname/}{/dede:flink}",
         "{dede:flink type='text'}{nuvok:pagetitle}{/dede:flink}"},
        {"{dede:flink type = 'text'}x{/dede:flink}", text_links},
    });
}

}  // namespace
}  // namespace dede
