/*
 * Runs complete templates through the pc and mobile chains, where spacing, site tags, blocks and
 * page fields are handled one after the other on the same text. The second argument decides
 * whether slide blocks are converted. Since a stage sees what earlier ones produced, the cases
 * check both the joint result and the text that must pass through untouched. The last case pins
 * down where the two chains part.
 */
#include "convert_rules/pipelines.h"

#include <gtest/gtest.h>

#include <string>

namespace dede {
namespace {

TEST(Pipelines, EmptyTextAndPlainText) {
    EXPECT_EQ(convert_pc_template("", true), "");
    EXPECT_EQ(convert_mobile_template("", false), "");
    // Blanks around "=" and before "}" go in ordinary text as well, not only inside tags.
    EXPECT_EQ(convert_pc_template("<p>a  =  b }</p>", false), "<p>a=b}</p>");
}

// With the flag off the block must come back unchanged, its inner [field:pic/] included, so no
// other stage may touch it.
TEST(Pipelines, SlidesOnlyWhenAsked) {
    const std::string slides = "{dede:myppt typeid='1' row='3'}[field:pic/]{/dede:myppt}";
    EXPECT_EQ(convert_pc_template(slides, true), "{nuvok:slide gid=1 num=3}[slide:src]{/nuvok:slide}");
    EXPECT_EQ(convert_mobile_template(slides, true), "{nuvok:slide gid=1 num=3}[slide:src]{/nuvok:slide}");
    EXPECT_EQ(convert_pc_template(slides, false), slides);
    EXPECT_EQ(convert_mobile_template(slides, false), slides);
}

TEST(Pipelines, TagsWithoutRulesPassThrough) {
    const std::string channel =
        "{dede:channel type='top' row='8'}<a href=\"[field:typelink/]\">x</a>{/dede:channel}";
    // The inner [field:typelink/] also survives: item fields are converted only as part of a block
    // that some stage recognises.
    EXPECT_EQ(convert_pc_template(channel, true), channel);
    EXPECT_EQ(convert_mobile_template(channel, true), channel);
}

TEST(Pipelines, StagesRunInChainOrder) {
    // Spacing is normalised before the block stages read attributes; the
    // arclist stage runs before the list stage, whose pattern would
    // otherwise not take it ({dede:list...} does not match {dede:arclist}).
    const std::string page =
        "{dede:include filename='head.htm'/}\n"
        "{dede:arclist typeid = '3' row = '4'}<a href=\"[field:arcurl/]\">[field:title/]</a>{/dede:arclist}\n"
        "{dede:list pagesize='9'}<a href=\"[field:arcurl/]\">[field:title/]</a>{/dede:list}\n"
        "{dede:pagelist listsize='5'/}\n"
        "{dede:type}<a href=\"[field:typelink/]\">[field:typename/]</a>{/dede:type}\n"
        "{dede:likearticle mytypeid='2' row='3'}[field:title/]{/dede:likearticle}";
    // The arclist values carry blanks around "=" in the input, and scode=3 num=4 shows that they
    // were still read. The line breaks between the tags are kept.
    EXPECT_EQ(convert_pc_template(page, false),
              "{include file=head.html}\n"
              "{nuvok:list scode=3 num=4}<a href=\"[list:link]\">[list:title]</a>{/nuvok:list}\n"
              "{nuvok:list num=9 order=oppose}<a href=\"[list:link]\">[list:title]</a>{/nuvok:list}\n"
              "{page:bar}\n"
              "<a href=\"{sort:link}\">{sort:name}</a>\n"
              "{nuvok:list scode=2 num=3}[list:title]{/nuvok:list}");
    // Both chains agree only because this page avoids their differences: the hrefs are
    // double-quoted and the arclist block names its typeid.
    EXPECT_EQ(convert_mobile_template(page, false), convert_pc_template(page, false));
}

// An id tag inside view.php?aid= disappears with the address, while one standing alone becomes
// {sort:scode}. The address must therefore be recognised while its id tag is still in the original
// form, and the match must not stretch from an index.php link to some later id tag.
TEST(Pipelines, MobilePageAddressBecomesThePageUrlInBothChains) {
    struct Case {
        std::string text, expected;
    };
    const Case cases[] = {
        // DedeCMS's content pages name their mobile page twice.
        {"<meta http-equiv=\"mobile-agent\" "
         "content=\"format=xhtml;url={dede:global.cfg_mobileurl/}/view.php?aid={dede:field.id/}\">\n"
         "<script>location.href=\"{dede:global.cfg_mobileurl/}/view.php?aid={dede:field.id/}\";</script>",
         "<meta http-equiv=\"mobile-agent\" content=\"format=xhtml;url={nuvok:pageurl}\">\n"
         "<script>location.href=\"{nuvok:pageurl}\";</script>"},
        // One address at a time: a mobile home link and a later id tag stay apart.
        {"<a href=\"{dede:global.cfg_mobileurl/}/index.php\">m</a>\n<p>{dede:field.id/}</p>",
         "<a href=\"{nuvok:pageurl}\">m</a>\n<p>{sort:scode}</p>"},
        {"<a href=\"{dede:global.cfg_mobileurl/}/index.php\">{dede:field.id/}</a>",
         "<a href=\"{nuvok:pageurl}\">{sort:scode}</a>"},
        {"{dede:global.cfg_mobileurl/}/index.php {dede:field.id/}", "{nuvok:pageurl} {sort:scode}"},
    };
    // The differing flags do not matter, as none of these texts holds a slide block.
    for (const Case& c : cases) {
        EXPECT_EQ(convert_pc_template(c.text, false), c.expected) << c.text;
        EXPECT_EQ(convert_mobile_template(c.text, true), c.expected) << c.text;
    }
}

// The block is chosen to meet two differences at once: it has no typeid, so the placeholders show,
// and its href is single-quoted, so only the pc chain converts the link.
TEST(Pipelines, KindsDifferInTheirVariants) {
    const std::string block =
        "{dede:arclist row='2'}<a href='[field:arcurl/]'>[field:title/]</a>{/dede:arclist}";
    EXPECT_EQ(
        convert_pc_template(block, false),
        "{nuvok:list scode=无法正常获取ID请手动指定一下分类ID num=2}<a href='[list:link]'>[list:title]</a>"
        "{/nuvok:list}");
    EXPECT_EQ(convert_mobile_template(block, false),
              "{nuvok:list scode=请手动指定一下分类ID num=2}<a "
              "href='[field:arcurl/]'>[list:title]</a>{/nuvok:list}");
}

}  // namespace
}  // namespace dede
