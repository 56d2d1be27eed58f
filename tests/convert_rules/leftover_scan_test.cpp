/*
 * Checks the scan that finds template tags and manual-entry placeholders remaining in converted
 * text. Each finding carries its line, its column, a lower-cased name and the text itself, and the
 * findings come in the order in which they start. The first test covers places, names and nesting;
 * the second covers the length limit with one-byte and three-byte characters.
 */
#include "convert_rules/leftover_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dede {
namespace {

TEST(FindLeftovers, PlacesNamesAndTexts) {
    struct Case {
        std::string name, text;
        std::vector<Leftover> expected;
    };
    // 317 characters long and properly closed, so it is cut by the limit and not by a missing
    // bracket.
    const std::string long_tag = "{dede:sql sql='" + std::string(300, 'x') + "'}";
    // Lines and columns count from 1. In the first nested case the opening tag takes columns 1 to
    // 25 and "<a>" 26 to 28, so the field starts at 29. The two Chinese characters, the emoji and
    // the tab count as four, which puts the next tag at column 5 although 11 bytes precede it.
    const std::vector<Case> cases = {
        {"nothing left", "<p>{nuvok:sitetitle}[list:title]{dedex}[fields]</p>", {}},
        {"nested blocks and fields",
         "{dede:sql sql='select 1'}<a>[field:title/]</a>{/dede:sql}",
         {{1, 1, "dede:sql", "{dede:sql sql='select 1'}"},
          {1, 29, "field:title", "[field:title/]"},
          {1, 47, "/dede:sql", "{/dede:sql}"}}},
        {"a tag inside another keeps the outer one whole",
         "{dede:channel typeid='{dede:field.typeid/}'}",
         {{1, 1, "dede:channel", "{dede:channel typeid='{dede:field.typeid/}'}"},
          {1, 23, "dede:field.typeid", "{dede:field.typeid/}"}}},
        {"brackets of a field nest",
         "[field:array runphp='yes']@me=$a['b'];[/field:array]",
         {{1, 1, "field:array", "[field:array runphp='yes']"}, {1, 39, "/field:array", "[/field:array]"}}},
        {"upper case found, name folded",
         "x {DEDE:Global.CFG_Keywords/} [Field:PubDate/]",
         {{1, 3, "dede:global.cfg_keywords", "{DEDE:Global.CFG_Keywords/}"},
          {1, 31, "field:pubdate", "[Field:PubDate/]"}}},
        {"unclosed: cut at the line's end",
         "a {dede:arclist row='10'\r\n titlelen='30'}",
         {{1, 3, "dede:arclist", "{dede:arclist row='10'"}}},
        {"unclosed at the end of the text",
         "line one\nlast [field:title",
         {{2, 6, "field:title", "[field:title"}}},
        {"columns count characters, not bytes",
         "织梦😀\t{dede:field.title/}\n模板 [field:id/]",
         {{1, 5, "dede:field.title", "{dede:field.title/}"}, {2, 4, "field:id", "[field:id/]"}}},
        {"cut at 200 characters", long_tag, {{1, 1, "dede:sql", long_tag.substr(0, kLeftoverTextLimit)}}},
        {"each placeholder once, the longer ones whole",
         "{nuvok:list scode=无法正常获取ID请手动指定一下分类ID num=2}\n"
         "{nuvok:list scode=请手动指定一下分类ID}{nuvok:sort scode=无法正常获取到栏目ID请手动指定一下}\n"
         "<li class=\"手动修改样式\">{dede:field.id/}",
         {{1, 19, "手动指定", "无法正常获取ID请手动指定一下分类ID"},
          {2, 19, "手动指定", "请手动指定一下分类ID"},
          {2, 49, "手动指定", "无法正常获取到栏目ID请手动指定一下"},
          {3, 5, "手动指定", "class=\"手动修改样式\""},
          {3, 20, "dede:field.id", "{dede:field.id/}"}}},
        {"a placeholder inside a leftover tag is found too",
         "{dede:x a='请手动指定一下分类ID'}",
         {{1, 1, "dede:x", "{dede:x a='请手动指定一下分类ID'}"},
          {1, 12, "手动指定", "请手动指定一下分类ID"}}},
        {"name ends at the first other character",
         "{dede:field name='title'}{dede:}",
         {{1, 1, "dede:field", "{dede:field name='title'}"}, {1, 26, "dede:", "{dede:}"}}},
    };
    // Whole lists are compared, so an extra, missing or reordered finding fails the case.
    for (const Case& c : cases) EXPECT_EQ(find_leftovers(c.text), c.expected) << c.name;
}

TEST(FindLeftovers, CutsAtTwoHundredCharactersNotBytes) {
    // Neither tag is closed and neither text has a line break, so the limit alone decides where
    // they end.
    const std::string tag = "[field:title " + std::string(300, 'x');
    std::string wide = "[field:title ";
    for (int i = 0; i < 300; ++i) wide += "织";
    const std::vector<Leftover> found = find_leftovers(wide);
    // Stops the test here if nothing was found, as the next line reads the first element.
    ASSERT_EQ(found.size(), 1u);
    // The opening "[field:title " is 13 one-byte characters, and the rest take three bytes each.
    // With a limit of 200 that is 13 + 187 * 3 = 574 bytes, and no character is split.
    EXPECT_EQ(found[0].text, wide.substr(0, 13 + (kLeftoverTextLimit - 13) * 3));
    EXPECT_EQ(find_leftovers(tag)[0].text.size(), kLeftoverTextLimit);
}

}  // namespace
}  // namespace dede
