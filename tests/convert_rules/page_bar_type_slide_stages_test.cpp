/*
 * Calls the converters for page bars, category blocks and slides one at a time on short snippets.
 * Category blocks are shared between two functions: the bare {dede:type} form loses its wrapper
 * and yields {sort:...} tags, while a form with attributes becomes a nuvok:sort block with
 * [sort:...] items. Each of the two leaves the other's opening form untouched, so a change to
 * either pattern has to keep them apart.
 */
#include <gtest/gtest.h>

#include <string>

#include "convert_rules/page_bar_stage.h"
#include "convert_rules/slide_stage.h"
#include "convert_rules/type_block_stages.h"

namespace dede {
namespace {

// The attributes have no influence on the result. Two adjacent tags must give two bars, so a match
// has to end at the first closing "/}".
TEST(PageBar, ReplacesEveryPageListTag) {
    EXPECT_EQ(convert_pagelist(
                  "<div>{dede:pagelist listitem='info,index,end,pre,next,pageno' listsize='5'/}</div>"),
              "<div>{page:bar}</div>");
    EXPECT_EQ(convert_pagelist("{dede:pagelist/}{dede:pagelist/}"), "{page:bar}{page:bar}");
}

TEST(PlainTypeBlocks, BecomeCurrentCategoryTags) {
    const std::string block = R"~({dede:type}<a href="[field:typelink/]">[field:typename/]</a>{/dede:type})~";
    EXPECT_EQ(convert_plain_type_blocks(block, TemplateKind::pc),
              R"~(<a href="{sort:link}">{sort:name}</a>)~");
    EXPECT_EQ(convert_plain_type_blocks(block, TemplateKind::mobile),
              R"~(<a href="{sort:link}">{sort:name}</a>)~");
    // The mobile variant has no rules for these fields.
    EXPECT_EQ(
        convert_plain_type_blocks("{dede:type}[field:id/][FIELD:TYPEURL/]{/dede:type}", TemplateKind::pc),
        "{sort:scode}{sort:link}");
    // The wrapper goes even when nothing inside it was converted.
    EXPECT_EQ(convert_plain_type_blocks("{dede:type}[field:id/]{/dede:type}", TemplateKind::mobile),
              "[field:id/]");
    // Only an opening tag written exactly {dede:type} starts such a block.
    const std::string named = "{dede:type typeid='7'}[field:typename/]{/dede:type}";
    EXPECT_EQ(convert_plain_type_blocks(named, TemplateKind::pc), named);
}

TEST(TypeBlocks, BecomeSortBlocks) {
    EXPECT_EQ(
        convert_type_blocks(R"~({dede:type typeid='7'}<a href="[field:typelink/]">[field:typename/]</a>)~"
                            "[field:description/]{/dede:type}",
                            TemplateKind::pc),
        R"~({nuvok:sort scode=7}<a href="[sort:link]">[sort:name]</a>[sort:description]{/nuvok:sort})~");
    // row is not read here, and without a typeid the scode becomes a placeholder text.
    EXPECT_EQ(
        convert_type_blocks(R"~({dede:type row='1'}<a href="[field:typeurl/]">x</a>{/dede:type})~",
                            TemplateKind::mobile),
        R"~({nuvok:sort scode=无法正常获取到栏目ID请手动指定一下}<a href="[sort:link]">x</a>{/nuvok:sort})~");
    // A bare opening tag is not matched by this stage, which needs something after the word type.
    EXPECT_EQ(convert_type_blocks("{dede:type}x{/dede:type}", TemplateKind::pc), "{dede:type}x{/dede:type}");
}

TEST(SlideBlocks, OpeningTagFromGroupAndRow) {
    struct Case {
        std::string attributes, opening;
    };
    // A slide without typeid gets a placeholder as gid, but one without row simply has no num,
    // unlike the list blocks with their default count. Other attributes such as orderby are
    // dropped.
    const Case cases[] = {
        {"typeid='2' row='5'", "{nuvok:slide gid=2 num=5}"},
        {"typeid='2'", "{nuvok:slide gid=2}"},
        {"row='5'", "{nuvok:slide gid=无法正常获取到栏目ID请手动指定一下 num=5}"},
        {"orderby='x'", "{nuvok:slide gid=无法正常获取到栏目ID请手动指定一下}"},
    };
    // The body is the same in each round, so only the opening tag varies; it holds title with and
    // without a function because both forms must give [slide:title].
    for (const Case& c : cases) {
        EXPECT_EQ(
            convert_myppt_blocks("{dede:myppt " + c.attributes +
                                 "}<a href='[field:url/]'><img src='[field:pic/]'>[field:title/]"
                                 "[field:title function='x']</a>{/dede:myppt}"),
            c.opening +
                "<a href='[slide:link]'><img src='[slide:src]'>[slide:title][slide:title]</a>{/nuvok:slide}")
            << c.attributes;
    }
}

}  // namespace
}  // namespace dede
