/*
 * Checks how dede:list blocks of a search result page become nuvok:search blocks.
 * convert_search_block handles one block for a given kind, and the two search list functions take
 * a whole template, normalise its spacing and convert the blocks they find. The first tests fix
 * the opening tag and item fields on single blocks; the last one covers finding, repeated blocks
 * and the spacing limits.
 */
#include "convert_rules/search_list.h"

#include <gtest/gtest.h>

#include <string>

namespace dede {
namespace {

struct Case {
    std::string input, expected;
};

// num is read from pagesize, quoted or not, and is 15 otherwise. Titles carry mark=1, with the
// length put before it: titlelen='30' gives [search:title len=30 mark=1]. The author rule takes
// one following blank with it; a line break or "<" after the field does not count, and the field
// stays.
TEST(SearchBlock, OpeningTagTitleAndDate) {
    const Case cases[] = {
        {"{dede:list pagesize='10'}{/dede:list}", "{nuvok:search num=10 order=oppose}{/nuvok:search}"},
        {"{dede:list}{/dede:list}", "{nuvok:search num=15 order=oppose}{/nuvok:search}"},
        {"{dede:list pagesize=8}{/dede:list}", "{nuvok:search num=8 order=oppose}{/nuvok:search}"},
        {"{dede:list titlelen='30'}[field:title/]{/dede:list}",
         "{nuvok:search num=15 order=oppose}[search:title len=30 mark=1]{/nuvok:search}"},
        {"{dede:list}[field:title/]|[field:fulltitle/]{/dede:list}",
         "{nuvok:search num=15 order=oppose}[search:title mark=1]|[search:title mark=1]{/nuvok:search}"},
        {"{dede:list}[field:pubdate function=\"MyDate('Y-m-d',@me)\"/]{/dede:list}",
         "{nuvok:search num=15 order=oppose}[search:date style=Y-m-d]{/nuvok:search}"},
        {"{dede:list}[field:pubdate/]{/dede:list}",
         "{nuvok:search num=15 order=oppose}[search:date style=Y-m-d]{/nuvok:search}"},
        // The block's first MyDate format serves every date field of the block.
        {"{dede:list}[field:pubdate function=\"MyDate('m-d',@me)\"/][field:pubdate/]{/dede:list}",
         "{nuvok:search num=15 order=oppose}[search:date style=m-d][search:date style=m-d]{/nuvok:search}"},
        {"{dede:list}[field:writer/] |[field:writer/]\n|[field:writer/]<{/dede:list}",
         "{nuvok:search num=15 "
         "order=oppose}[search:author]|[field:writer/]\n|[field:writer/]<{/nuvok:search}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(convert_search_block(c.input, TemplateKind::pc), c.expected) << c.input;
}

// On pc the short title becomes [search:title] without mark=1, unlike title and fulltitle.
TEST(SearchBlock, ItemFields) {
    EXPECT_EQ(
        convert_search_block("{dede:list}[field:arcurl/]|[field:litpic/]|[field:description function='x'/]|"
                             "[field:click/]|[field:picname/]|[field:info/]|[field:infos/]|"
                             "[field:global.autoindex/]|[field:shorttitle/]|[field:source/]|[field:scores/]|"
                             "[field:goodpost/]|[field:badpost/]|[field:typename/]|[field:typeurl/]|"
                             "[field:filename/]{/dede:list}",
                             TemplateKind::pc),
        "{nuvok:search num=15 order=oppose}[search:link]|[search:ico]|[search:description]|[search:visits]|"
        "[search:ico]|[search:description]|[search:description]|[search:i]|[search:title]|[search:source]|"
        "[search:likes]|[search:likeslink]|[search:oppose]|[search:sortname]|[search:sortlink]|"
        "[search:link]{/nuvok:search}");
}

// The mobile kind replaces the value of the double-quoted href wherever it occurs in the block, so
// a very short value reaches beyond the link. Its short title carries mark=1, which the pc one
// does not.
TEST(SearchBlock, MobileLinkAndShortTitle) {
    const Case cases[] = {
        {R"~({dede:list}<a href="[field:arcurl/]">[field:arcurl/]</a>[field:shorttitle/]{/dede:list})~",
         R"~({nuvok:search num=15 order=oppose}<a href="[search:link]">[search:link]</a>[search:title mark=1]{/nuvok:search})~"},
        {"{dede:list}<a href='[field:arcurl/]'>x</a>{/dede:list}",
         "{nuvok:search num=15 order=oppose}<a href='[field:arcurl/]'>x</a>{/nuvok:search}"},
        // A lone slash as the href value: every slash of the partly converted
        // block goes, closing tag included.
        {R"~({dede:list}<a href="/">x</a>{/dede:list})~",
         R"~({nuvok:search num=15 order=oppose}<a href="[search:link]">x<[search:link]a>{[search:link]dede:list})~"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(convert_search_block(c.input, TemplateKind::mobile), c.expected) << c.input;
}

TEST(SearchLists, NormaliseThenConvertEveryBlock) {
    EXPECT_EQ(convert_pc_search_list("a   =  b {dede:list pagesize = '5' }x{/dede:list}"),
              "a=b {nuvok:search num=5 order=oppose}x{/nuvok:search}");
    // The third block is spelled in mixed case with a capital A, yet it comes out with the small a
    // of the first: replacing the first block also replaces texts that differ from it only in
    // case.
    EXPECT_EQ(
        convert_pc_search_list("{dede:list}a{/dede:list}{dede:list}a{/dede:list}{DEDE:list}A{/dede:LIST}"),
        "{nuvok:search num=15 order=oppose}a{/nuvok:search}{nuvok:search num=15 order=oppose}a{/nuvok:search}"
        "{nuvok:search num=15 order=oppose}a{/nuvok:search}");
    // On its own a capital block is not found, because the search for blocks is case-sensitive.
    EXPECT_EQ(convert_pc_search_list("{DEDE:LIST}x{/DEDE:LIST}"), "{DEDE:LIST}x{/DEDE:LIST}");
    // A pass over the blanks halves a run, rounding up: 200, 100, 50, 25, 13, 7, 4, 2, 1. The
    // single blank on pc needs eight passes, while the two left on mobile show that its chain
    // stops after seven.
    const std::string wide = "a" + std::string(200, ' ') + "b";
    EXPECT_EQ(convert_pc_search_list(wide), "a b");
    EXPECT_EQ(convert_mobile_search_list(wide), "a  b");
}

}  // namespace
}  // namespace dede
