// A special's nodes as DedeCMS stores them, and the body they make: the
// items of each node in the order given, as many as DedeCMS shows.

#include "source/special_notes.h"

#include <gtest/gtest.h>

namespace dede {
namespace {

TEST(SpecialNotesTest, NodesGiveTheirItemsAsLinksAsManyAsDedecmsShows) {
    const std::string note =
        "{dede:specnote imgheight='90' imgwidth='120'\r\n                infolen='160' titlelen='60' col='2' "
        "idlist='3,x1,,2'\r\n                name='第一组' noteid='default' isauto='0' rownum='1'\r\n"
        "                keywords='' typeid='0'}\r\n                <li>[field:title/]</li>\r\n"
        "                {/dede:specnote}\r\n"
        "{dede:specnote col='1' idlist='9' name='自动' isauto='1' rownum='' keywords='茶,TEA' typeid='6'}"
        "{/dede:specnote}\r\n";
    const std::vector<SpecialNode> nodes = parse_special_note(note);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0].name, "第一组");
    // DedeCMS keeps the digits of an id: "x1" is 1.
    EXPECT_EQ(nodes[0].ids, (std::vector<std::int64_t>{3, 1, 2}));
    EXPECT_EQ(nodes[0].shown, 2u);  // rownum × col
    EXPECT_TRUE(nodes[1].automatic);
    EXPECT_TRUE(nodes[1].ids.empty());  // its idlist does not count
    EXPECT_EQ(nodes[1].shown, 40u);     // an empty rownum
    EXPECT_EQ(nodes[1].category, 6);
    // An automatic node picks by its keywords, in title and keywords, in any letter case.
    const std::vector<SpecialCandidate> candidates{
        {7, "龙井", "茶叶"}, {8, "茶具", ""}, {9, "Green tea", ""}, {10, "茶杯", "杯"}};
    SpecialNode two = nodes[1];
    two.shown = 3;
    EXPECT_EQ(automatic_items(two, candidates), (std::vector<std::int64_t>{7, 8, 9}));
    two.keywords = "(";  // no pattern
    EXPECT_TRUE(automatic_items(two, candidates).empty());
    EXPECT_EQ(special_item_ids(nodes), (std::vector<std::int64_t>{1, 2, 3}));

    // The items come newest first; item 3 is gone, and the node shows two.
    const std::string body = special_body("概要", nodes, {{2, "B &amp; C"}, {1, "A"}, {4, "D"}});
    EXPECT_EQ(body,
              "<p>概要</p>\n<h3>第一组</h3>\n<ul>\n<li><a href=\"/plus/view.php?aid=2\">B &amp; C</a></li>\n"
              "<li><a href=\"/plus/view.php?aid=1\">A</a></li>\n</ul>\n<h3>自动</h3>\n<ul>\n</ul>\n");
}

}  // namespace
}  // namespace dede
