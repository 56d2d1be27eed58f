#include "convert_rules/rule_primitives.h"

#include <gtest/gtest.h>

#include <string>

namespace dede {
namespace {

struct LiteralCase {
    std::string text, find, replacement;
    CaseMode mode;
    std::string expected;
};

TEST(ReplaceAllLiteral, ReplacesEveryOccurrenceInOnePass) {
    const LiteralCase cases[] = {
        {"     ", "  ", " ", CaseMode::sensitive, "   "},  // five blanks, one call: three
        {"    ", "  ", " ", CaseMode::sensitive, "  "},    // produced text is not scanned again
        {"aaa", "aa", "b", CaseMode::sensitive, "ba"},     // no overlapping matches
        {"{DEDE:GLOBAL.CFG_TEL/} {dede:global.cfg_tel/}", "{dede:global.cfg_tel/}", "T",
         CaseMode::insensitive, "T T"},
        {"{DEDE:GLOBAL.CFG_TEL/}", "{dede:global.cfg_tel/}", "T", CaseMode::sensitive,
         "{DEDE:GLOBAL.CFG_TEL/}"},
        {"Abc abc", "abc", "x", CaseMode::insensitive, "x x"},  // needle starting with a letter
        {"xxABcxxabcxaBC", "abC", "!", CaseMode::insensitive, "xx!xx!x!"},
        {"aaab aab", "aab", "!", CaseMode::sensitive, "a! !"},
        {"[field:title/][FIELD:TITLE/]", "[field:title/]", "T", CaseMode::sensitive, "T[FIELD:TITLE/]"},
        {"", "a", "b", CaseMode::sensitive, ""},
        {"abc", "", "b", CaseMode::sensitive, "abc"},
        {"织梦织梦", "梦", "M", CaseMode::sensitive, "织M织M"},
        // Only A-Z/a-z fold: Ä (C3 84) and ä (C3 A4) stay different.
        {"Ä", "ä", "x", CaseMode::insensitive, "Ä"},
        // The edges of the alphabet fold, their neighbours do not: @ [ ` { stay apart.
        {"AZ az Az aZ", "az", "x", CaseMode::insensitive, "x x x x"},
        {"ZA za", "zA", "x", CaseMode::insensitive, "x x"},
        {"xZa", "zA", "!", CaseMode::insensitive, "x!"},  // the skip table folds too
        {"xaz", "AZ", "!", CaseMode::insensitive, "x!"},
        {"@ ` [ {", "`", "x", CaseMode::insensitive, "@ x [ {"},
        {"@ ` [ {", "[", "x", CaseMode::insensitive, "@ ` x {"},
        {"{field:z/}[FIELD:Z/]", "[field:z/]", "x", CaseMode::insensitive, "{field:z/}x"},
    };
    for (const LiteralCase& c : cases) {
        EXPECT_EQ(replace_all_literal(c.text, c.find, c.replacement, c.mode), c.expected)
            << c.text << " / " << c.find;
    }
}

TEST(ReplaceAllLiteral, NeverMatchesInsideACharacter) {
    // 中 is E4 B8 AD and 人 is E4 BA BA: the needle "\xAD\xE4" spans two characters.
    const std::string text = "中人";
    EXPECT_EQ(replace_all_literal(text, "\xAD\xE4", "!", CaseMode::sensitive), text);
    EXPECT_EQ(replace_all_literal(text, "\xB8", "!", CaseMode::insensitive), text);
    // A byte that starts no complete character is a character of its own.
    EXPECT_EQ(replace_all_literal("\xB8x\xB8", "\xB8", "!", CaseMode::sensitive), "!x!");
    EXPECT_EQ(replace_all_literal("\xE4{a}", "{a}", "!", CaseMode::sensitive), "\xE4!");
}

TEST(FindText, GivesOneBasedPositionOrMinusOne) {
    EXPECT_EQ(find_text("abcabc", "ca"), 3);
    EXPECT_EQ(find_text("abc", "x"), -1);
    EXPECT_EQ(find_text("abc", "B"), -1);
    EXPECT_EQ(find_text("", "a"), -1);
    EXPECT_EQ(find_text("中人", "\xAD\xE4"), -1);
    EXPECT_EQ(find_text("中人", "人"), 4);
}

TEST(NormalizeTagSpacing, SqueezesBlanksAndTagSpacing) {
    EXPECT_EQ(normalize_tag_spacing("{dede:field name = 'title' /}", 14), "{dede:field name='title'/}");
    EXPECT_EQ(normalize_tag_spacing("a     b", 14), "a b");
    EXPECT_EQ(normalize_tag_spacing("[field:x /]", 14), "[field:x/]");
    EXPECT_EQ(normalize_tag_spacing("x = y; }", 14), "x=y;}");
    // Tabs and line breaks stay.
    EXPECT_EQ(normalize_tag_spacing("{dede:x\ta='1'\n b='2' }", 14), "{dede:x\ta='1'\n b='2'}");
    // Each blank pass halves a run: 7 passes bring 129 blanks down to two.
    EXPECT_EQ(normalize_tag_spacing("a" + std::string(128, ' ') + "b", 7), "a b");
    EXPECT_EQ(normalize_tag_spacing("a" + std::string(129, ' ') + "b", 7), "a  b");
    EXPECT_EQ(normalize_tag_spacing("a" + std::string(16384, ' ') + "b", 14), "a b");
}

TEST(Patterns, AreCaseSensitiveAndSpanLineBreaks) {
    const Pattern block(R"~(\{dede:list(.*?)\{\/dede:list\})~");
    const auto matches = pattern_find_all(
        block, "{dede:list a}\r\nx{/dede:list} {DEDE:LIST}y{/DEDE:LIST} {dede:list}z{/dede:list}");
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[0].whole, "{dede:list a}\r\nx{/dede:list}");
    EXPECT_EQ(matches[0].group(1), " a}\r\nx");
    EXPECT_EQ(matches[1].group(1), "}z");
    EXPECT_EQ(matches[1].group(7), "");
    EXPECT_TRUE(pattern_find_all(block, "").empty());
    // Searches stop after the last text a match can end with; alternation,
    // classes and escapes keep their meaning.
    EXPECT_EQ(pattern_find_all(Pattern(R"~(\{a(.*?)\}x)~"), "{a1}x {a2}x {a3}").size(), 2u);
    EXPECT_EQ(pattern_find_all(Pattern("a|bc"), "a bc").size(), 2u);
    EXPECT_EQ(pattern_find_all(Pattern(R"~(x\d)~"), "x1 x2").size(), 2u);
    EXPECT_EQ(pattern_find_all(Pattern(R"~(b\.)~"), "b. bx").size(), 1u);
    EXPECT_EQ(pattern_replace_all(Pattern("z(.*?)y"), "z1 z2", "!"), "z1 z2");
    // A pattern that matches empty text at the end stops there.
    EXPECT_EQ(pattern_find_all(Pattern("$"), "ab").size(), 1u);
    EXPECT_EQ(pattern_replace_all(Pattern("$"), "ab", "!"), "ab!");
    // Unanchored: the attribute is found inside a longer name.
    EXPECT_EQ(pattern_find_first(Pattern("typeid='(.*?)'"), "mytypeid='5'")->group(1), "5");
}

TEST(PatternReplaceAll, ReadsTheReplacementAsAnExtendedFormat) {
    const Pattern tag(R"~(\{a(.*?)\})~");
    struct Case {
        std::string format, expected;
    };
    const Case cases[] = {
        {"[x]", "<[x]> <[x]>"},      {"[$1]", "<[1]> <[22]>"}, {"[$&]", "<[{a1}]> <[{a22}]>"},
        {"(3)", "<3> <3>"},           // parentheses group without being output
        {R"~(\$)~", "<$> <$>"},       // escape
        {"?1yes:no", "<yes> <yes>"},  // conditional on group 1
        {"a?", "<a?> <a?>"},          // a trailing "?" is copied
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pattern_replace_all(tag, "<{a1}> <{a22}>", c.format), c.expected) << c.format;
    }
    EXPECT_EQ(pattern_replace_all(tag, "", "x"), "");
    EXPECT_EQ(pattern_replace_all(tag, "no tag", "x"), "no tag");
}

TEST(PatternReplaceAll, InsertsADeeplyNestedFormatAsItStands) {
    const std::string nested = std::string(100000, '(') + "x";
    EXPECT_EQ(pattern_replace_all(Pattern("b"), "abc", nested), "a" + nested + "c");
}

TEST(RewriteBlocks, ReplacesEachFoundBlockInTheWorkingText) {
    const Pattern block(R"~(\{b(.*?)\})~");
    const BlockConverter upper = [](const PatternMatch& m) {
        return std::optional<std::string>("<" + m.group(1) + ">");
    };
    // Identical blocks are all converted by the first; a block differing in
    // case goes with it when substitution ignores case.
    EXPECT_EQ(rewrite_blocks("{b1}{b1}{B1}", "{b1}{b1}{B1}", block, upper, CaseMode::insensitive),
              "<1><1><1>");
    EXPECT_EQ(rewrite_blocks("{b1}{b1}{B1}", "{b1}{b1}{B1}", block, upper, CaseMode::sensitive),
              "<1><1>{B1}");
    // A block the working text no longer holds stays as it is there.
    EXPECT_EQ(rewrite_blocks("{b1}{b2}", "{b1}{b2-changed}", block, upper, CaseMode::sensitive),
              "<1>{b2-changed}");
    // A later repeat of a block is looked for again once the working text
    // has changed: here converting {b2} brings {b1} back.
    const BlockConverter b2_gives_b1 = [](const PatternMatch& m) {
        return std::optional<std::string>(m.group(1) == "2" ? "{b1}" : "<" + m.group(1) + ">");
    };
    EXPECT_EQ(rewrite_blocks("{b1}{b2}{b1}", "{b1}{b2}{b1}", block, b2_gives_b1, CaseMode::sensitive),
              "<1><1><1>");
    EXPECT_EQ(rewrite_blocks("{b1}{b2}", "{b1}{b2}", block, b2_gives_b1, CaseMode::sensitive), "<1>{b1}");
    const BlockConverter keep = [](const PatternMatch&) { return std::optional<std::string>(); };
    EXPECT_EQ(rewrite_blocks("{b1}", "{b1}", block, keep, CaseMode::sensitive), "{b1}");
}

}  // namespace
}  // namespace dede
