/*
 * Checks the text helpers on fixed inputs: GBK and UTF-8 conversion, integer reading, replacement,
 * case and width folding, quote doubling and percent decoding. The cases call the functions
 * directly and share no state. Many inputs sit at the edge of a rule, so a change that reaches one
 * character too far shows up here.
 */
#include "common/text.h"

#include <gtest/gtest.h>

namespace dede {
namespace {

TEST(Gbk, KnownCharactersRoundTrip) {
    EXPECT_EQ(utf8_to_gbk("织梦"), "\xD6\xAF\xC3\xCE");
    EXPECT_EQ(gbk_to_utf8("\xD6\xAF\xC3\xCE"), "织梦");
    EXPECT_EQ(utf8_to_gbk(""), "");
    EXPECT_EQ(gbk_to_utf8(""), "");
    const std::string mixed = "abc 中文，全角ＡＢＣ 123 '\\\r\n";
    EXPECT_EQ(gbk_to_utf8(utf8_to_gbk(mixed)), mixed);
}

TEST(Gbk, EuroSignIsByte80AsOnWindows) {
    EXPECT_EQ(utf8_to_gbk("€"), "\x80");
    EXPECT_EQ(gbk_to_utf8("\x80"), "€");
}

TEST(Gbk, UnmappableAndMalformedBecomeQuestionMarks) {
    EXPECT_EQ(utf8_to_gbk("a😀b"), "a?b");
    EXPECT_EQ(utf8_to_gbk("한"), "?");
    // The literal is split because a hex escape takes in all hex digits that follow it, and b is
    // one.
    EXPECT_EQ(utf8_to_gbk("a\xFF"
                          "b"),
              "a?b");
    // The explicit length carries the NUL into the function; the text ends there and cd is
    // dropped.
    EXPECT_EQ(utf8_to_gbk(std::string("ab\0cd", 5)), "ab");
    EXPECT_EQ(gbk_to_utf8("\xFF"
                          "a"),
              "?a");
}

TEST(Utf8, Validity) {
    EXPECT_TRUE(is_valid_utf8("织梦 😀 abc"));
    // These bytes are U+FFFD itself, so a check that looks for replacement characters after
    // decoding would wrongly reject them.
    EXPECT_TRUE(is_valid_utf8("\xEF\xBF\xBD"));
    EXPECT_FALSE(is_valid_utf8("\xD6\xAF\xC3\xCE"));
    EXPECT_FALSE(is_valid_utf8("\xE7\xBB"));
    EXPECT_FALSE(is_valid_utf8("\xC0\x80"));
}

TEST(TextToInt, ReadsLikeAtoiAfterFolding) {
    // Full-width digits, signs and spaces count like their ASCII forms, and numbers beyond int
    // stop at its limits.
    const struct {
        const char* text;
        int expected;
    } cases[] = {
        {"", 0},
        {"abc", 0},
        {" 42abc", 42},
        {"-17", -17},
        {"+5", 5},
        {"３３０６", 3306},
        {"\xE3\x80\x80"
         "12",
         12},
        {"－３", -3},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483648},
    };
    for (const auto& c : cases) EXPECT_EQ(text_to_int(c.text), c.expected) << c.text;
}

TEST(ReplaceAll, LeftToRightWithoutOverlapFoldingOnlyAsciiCase) {
    EXPECT_EQ(replace_all("a.HTM b.htm", ".htm", ".html", true), "a.html b.html");
    EXPECT_EQ(replace_all("a.HTM b.htm", ".htm", ".html", false), "a.HTM b.html");
    // Matches are taken at 0 and 2; the one at 1 overlaps the first.
    EXPECT_EQ(replace_all("aaaa", "aa", "b", false), "bb");
    EXPECT_EQ(replace_all("ÄX äx", "äx", "-", true), "ÄX -");
    EXPECT_EQ(replace_all("abc", "", "x", true), "abc");
}

TEST(AsciiLower, FoldsExactlyAToZ) {
    // The neighbours of both ends of the alphabet and multi-byte text stay.
    EXPECT_EQ(ascii_lower("@ABYZ[ `abyz{ ÀÉ Ｚ 织"), "@abyz[ `abyz{ ÀÉ Ｚ 织");
    EXPECT_EQ(replace_all("ZIP zip Zip", "zip", "-", true), "- - -");
    EXPECT_EQ(replace_all("[x] {x}", "{X}", "-", true), "[x] -");
}

TEST(FullWidth, FoldsExactlyItsRangeAndTheIdeographicSpace) {
    // U+FF01 and U+FF5E are the ends of the range; U+FF00, U+FF5F and U+3001 stay.
    EXPECT_EQ(fold_full_width("\uFF01\uFF5E\u3000\uFF10\uFF3A"), "!~ 0Z");
    EXPECT_EQ(fold_full_width("\uFF00\uFF5F\u3001 织"), "\uFF00\uFF5F\u3001 织");
}

TEST(DoubleSingleQuotes, DoublesEachApostrophe) {
    EXPECT_EQ(double_single_quotes("a'b"), "a''b");
    EXPECT_EQ(double_single_quotes("''"), "''''");
    EXPECT_EQ(double_single_quotes("plain 中文"), "plain 中文");
}

TEST(PercentDecode, PairsBecomeBytesAndStrayPercentsStay) {
    // The last %2 has only one hex digit, so it stays as text.
    EXPECT_EQ(percent_decode("/%E6%96%B0%e9%97%BB/a%20b%2"), "/新闻/a b%2");
    EXPECT_EQ(percent_decode("%zz%"), "%zz%");
}

}  // namespace
}  // namespace dede
