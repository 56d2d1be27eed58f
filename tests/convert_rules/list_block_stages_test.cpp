/*
 * Feeds small template snippets to the arclist, list and likearticle converters and compares the
 * whole result, since each of them turns its own kind of dede block into a nuvok:list block. A
 * conversion has two halves: attributes of the opening tag become scode and num, and item fields
 * in the body become [list:...] tags. The three converters share one signature, so a single helper
 * can drive them with a table of inputs. The cases dwell on what differs between converters and
 * between the pc and mobile kinds: defaults, placeholders and fields without a rule.
 */
#include "convert_rules/list_block_stages.h"

#include <gtest/gtest.h>

#include <string>

namespace dede {
namespace {

struct Case {
    std::string input, expected;
};

using Stage = std::string (*)(std::string_view, TemplateKind);

// Takes the stage as a plain function pointer, so a converter with this exact signature can be
// passed by name. EXPECT_EQ lets the remaining cases run after a mismatch, and the streamed input
// tells which one failed.
void expect_cases(Stage stage, TemplateKind kind, const std::initializer_list<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(stage(c.input, kind), c.expected) << c.input;
}

// scode comes from typeid, else from idlist, else it is a Chinese placeholder telling the user to
// fill in an id; num comes from row, else it is 10. With typeid='5' row='8' titlelen='30' the tag
// becomes scode=5 num=8, and titlelen moves into the body as [list:title len=30]. Unquoted values
// are read too, and scode is written before num whatever the order in the source.
TEST(ArclistBlocks, OpeningTagAndFallbacks) {
    expect_cases(
        convert_arclist_blocks, TemplateKind::pc,
        {
            {"{dede:arclist typeid='5' row='8' titlelen='30'}[field:title/]{/dede:arclist}",
             "{nuvok:list scode=5 num=8}[list:title len=30]{/nuvok:list}"},
            {"{dede:arclist idlist='3,4'}[field:title/]{/dede:arclist}",
             "{nuvok:list scode=3,4 num=10}[list:title]{/nuvok:list}"},
            {"{dede:arclist row=6 typeid=2}x{/dede:arclist}", "{nuvok:list scode=2 num=6}x{/nuvok:list}"},
            {"{dede:arclist flag='c'}x{/dede:arclist}",
             "{nuvok:list scode=无法正常获取ID请手动指定一下分类ID num=10}x{/nuvok:list}"},
            // Without a blank after arclist the block is not matched.
            {"{dede:arclist}x{/dede:arclist}", "{dede:arclist}x{/dede:arclist}"},
            // Identical blocks, and one differing only in case, take the first one's form.
            {"{dede:arclist row='2'}a{/dede:arclist}{dede:arclist row='2'}a{/dede:arclist}"
             "{DEDE:ARCLIST ROW='2'}A{/DEDE:ARCLIST}",
             "{nuvok:list scode=无法正常获取ID请手动指定一下分类ID num=2}a{/nuvok:list}"
             "{nuvok:list scode=无法正常获取ID请手动指定一下分类ID num=2}a{/nuvok:list}"
             "{nuvok:list scode=无法正常获取ID请手动指定一下分类ID num=2}a{/nuvok:list}"},
        });
    // The mobile placeholder is a shorter text than the pc one, so the two must not be merged into
    // one constant.
    expect_cases(convert_arclist_blocks, TemplateKind::mobile,
                 {{"{dede:arclist row='3'}x{/dede:arclist}",
                   "{nuvok:list scode=请手动指定一下分类ID num=3}x{/nuvok:list}"}});
}

TEST(ArclistBlocks, ValuesAreSplicedAsFormats) {
    // Values read from the block are read in the format syntax: "(" and ")"
    // group, "$&" repeats the matched opening tag, "$1" is a group.
    EXPECT_EQ(convert_arclist_blocks("{dede:arclist typeid='(7)' row='1'}x{/dede:arclist}", TemplateKind::pc),
              "{nuvok:list scode=7 num=1}x{/nuvok:list}");
    // The value read from typeid is the two characters $&, so scode ends up holding the complete
    // original opening tag.
    EXPECT_EQ(convert_arclist_blocks("{dede:arclist typeid='$&'}x{/dede:arclist}", TemplateKind::pc),
              "{nuvok:list scode={dede:arclist typeid='$&'} num=10}x{/nuvok:list}");
    // The date format read here is the text $1, which then names a group of the field's own match.
    // What follows style= is therefore the field's function attribute with its leading blank, and
    // the $1 inside that inserted text is not expanded a second time.
    EXPECT_EQ(convert_arclist_blocks(
                  "{dede:arclist typeid='1'}[field:pubdate function=MyDate('$1',@me)/]{/dede:arclist}",
                  TemplateKind::pc),
              "{nuvok:list scode=1 num=10}[list:date style= function=MyDate('$1',@me)]{/nuvok:list}");
}

// All fields sit in one block, parted by bars, so a wrong rule shows up at its own position in the
// output.
TEST(ArclistBlocks, ItemFields) {
    // The author rule needs a blank after the field and takes that blank with it, so the same
    // field followed by "<" stays as it is. image becomes a whole img element while litpic becomes
    // only the [list:ico] tag. A pubdate without a function gets the style Y-m-d.
    const std::string pc_items =
        "[field:arcurl/]|[field:fulltitle/]|[field:litpic/]|[field:image/]|[field:description function='x'/]|"
        "[field:pubdate/]|[field:click/]|[field:picname/]|[field:global.autoindex/]|[field:info/"
        "]|[field:infos/]|"
        "[field:shorttitle/]|[field:writer/] "
        "|[field:writer/]<|[field:source/]|[field:scores/]|[field:goodpost/]|"
        "[field:badpost/]|[field:typename/]|[field:typeurl/]|[field:filename/]|[field:typelink/]|"
        "[field:body function='x'/]|[field:litpic function='y'/]";
    EXPECT_EQ(
        convert_arclist_blocks("{dede:arclist typeid='1'}" + pc_items + "{/dede:arclist}", TemplateKind::pc),
        "{nuvok:list scode=1 num=10}[list:link]|[list:title]|[list:ico]|<img src=\"[list:ico]\" />|"
        "[list:description]|[list:date style=Y-m-d]|[list:visits]|[list:ico]|[list:i]|[list:description]|"
        "[list:description]|[list:subtitle]|[list:author]|[field:writer/]<|[list:source]|[list:likes]|"
        "[list:likeslink]|[list:oppose]|[list:sortname]|[list:sortlink]|[list:link]|[list:sortlink]|"
        "[list:body len=300]|[list:ico]{/nuvok:list}");
    // With the function in double quotes the format inside MyDate('m-d',@me) is picked out and
    // becomes style=m-d.
    EXPECT_EQ(convert_arclist_blocks(
                  "{dede:arclist typeid='1'}[field:pubdate function=\"MyDate('m-d',@me)\"/]{/dede:arclist}",
                  TemplateKind::pc),
              "{nuvok:list scode=1 num=10}[list:date style=m-d]{/nuvok:list}");
}

// The mobile kind has no fixed rule for arcurl. It reads the value of the first double-quoted href
// and replaces that text throughout the block: href="#" also turns the link text #1 into
// [list:link]1, and a single-quoted href leaves the field alone.
TEST(ArclistBlocks, MobileLinksComeFromTheFirstDoubleQuotedHref) {
    expect_cases(
        convert_arclist_blocks, TemplateKind::mobile,
        {
            {R"~({dede:arclist typeid='1'}<a href="[field:arcurl/]">[field:arcurl/]</a>{/dede:arclist})~",
             R"~({nuvok:list scode=1 num=10}<a href="[list:link]">[list:link]</a>{/nuvok:list})~"},
            {R"~({dede:arclist typeid='1'}<a href='[field:arcurl/]'>x</a>{/dede:arclist})~",
             R"~({nuvok:list scode=1 num=10}<a href='[field:arcurl/]'>x</a>{/nuvok:list})~"},
            {R"~({dede:arclist typeid='1'}<a href="#">#1</a>{/dede:arclist})~",
             R"~({nuvok:list scode=1 num=10}<a href="[list:link]">[list:link]1</a>{/nuvok:list})~"},
        });
}

// A list block gets no scode. Its num comes from pagesize with a default of 15, not 10, and
// order=oppose is added each time.
TEST(ListBlocks, OpeningTagAndRuleDifferences) {
    expect_cases(
        convert_list_blocks, TemplateKind::pc,
        {
            {"{dede:list}x{/dede:list}", "{nuvok:list num=15 order=oppose}x{/nuvok:list}"},
            {"{dede:list pagesize='12'}x{/dede:list}", "{nuvok:list num=12 order=oppose}x{/nuvok:list}"},
            // No image rule; the short title is the title here.
            {"{dede:list}[field:image/][field:shorttitle/]{/dede:list}",
             "{nuvok:list num=15 order=oppose}[field:image/][list:title]{/nuvok:list}"},
        });
    // The link text is converted by the title rule, while the address is converted because it is
    // the href value.
    expect_cases(
        convert_list_blocks, TemplateKind::mobile,
        {{R"~({dede:list}<a href="[field:arcurl/]">[field:title/]</a>{/dede:list})~",
          R"~({nuvok:list num=15 order=oppose}<a href="[list:link]">[list:title]</a>{/nuvok:list})~"}});
}

// Here scode is read from mytypeid, then idlist. A plain typeid='4' does not count and gives the
// placeholder, which for the pc kind is the wording that arclist uses for mobile. typelink has no
// rule in these blocks and stays.
TEST(LikearticleBlocks, OpeningTagAndRuleDifferences) {
    expect_cases(convert_likearticle_blocks, TemplateKind::pc,
                 {
                     {"{dede:likearticle mytypeid='4' row='6'}[field:typelink/]{/dede:likearticle}",
                      "{nuvok:list scode=4 num=6}[field:typelink/]{/nuvok:list}"},
                     {"{dede:likearticle typeid='4'}[field:shorttitle/]{/dede:likearticle}",
                      "{nuvok:list scode=请手动指定一下分类ID num=10}[list:title]{/nuvok:list}"},
                     {"{dede:likearticle idlist='8'}x{/dede:likearticle}",
                      "{nuvok:list scode=8 num=10}x{/nuvok:list}"},
                 });
}

}  // namespace
}  // namespace dede
