/*
 * Checks the functions that pull one attribute's value out of a template tag. Each test is a table
 * of input texts and expected strings, where an empty string means that nothing usable was found.
 * The bare-number reader is tested by itself first, then the named readers that fall back on it
 * for unquoted values.
 */
#include "convert_rules/attribute_readers.h"

#include <gtest/gtest.h>

#include <string>

namespace dede {
namespace {

// Only the four bytes after the key are looked at, and they are read as a number: "12345" gives
// "1234", "007" gives "7", and a leading space uses up one of the four. Zero, negative and
// non-numeric values give an empty string.
TEST(ReadBareNumber, ReadsUpToFourBytesAfterTheKey) {
    struct Case {
        std::string text, expected;
    };
    const Case cases[] = {
        {"row=8}", "8"}, {"typeid=12}", "12"}, {"typeid=007", "7"}, {"row=12345", "1234"},
        {"row=0", ""},   {"row=-5", ""},       {"row=+5", "5"},     {"row= 12", "12"},
        {"row=x1", ""},  {"no key", ""},       {"row=", ""},        {"row=3 row=9", "3"},
    };
    for (const Case& c : cases) {
        // The key follows from how the text begins; "no key" is searched for "row=" and must find
        // nothing.
        const std::string key = c.text.rfind("typeid", 0) == 0 ? "typeid=" : "row=";
        EXPECT_EQ(read_bare_number(c.text, key), c.expected) << c.text;
    }
}

TEST(AttributeReaders, TrySingleQuotesThenDoubleQuotesThenTheBareForm) {
    struct Case {
        std::string (*reader)(std::string_view);
        std::string block, expected;
    };
    // An empty single-quoted value does not end the search: typeid='' followed by typeid="4" gives
    // "4".
    const Case cases[] = {
        {extract_typeid, "{dede:arclist typeid='5'}", "5"},
        {extract_typeid, R"~({dede:arclist typeid="6"})~", "6"},
        {extract_typeid, "{dede:arclist typeid=7}", "7"},
        {extract_typeid, "{x mytypeid='3' typeid='5'}", "3"},  // first match counts, wherever it is
        {extract_typeid, "{x typeid='' typeid='4'}", ""},      // only the first match of a form counts
        {extract_typeid, R"~({x typeid='' typeid="4"})~", "4"},
        {extract_idlist, "{x idlist='3,4'}", "3,4"},
        {extract_idlist, "{x idlist=3}", ""},  // no bare form
        {extract_row, "{x row='8'}", "8"},
        {extract_titlelen, "{x titlelen=''}", ""},
        {extract_titlelen, "{x titlelen=30}", "30"},
        {extract_mydate, "[field:pubdate function=MyDate('m-d',@me)/]", "m-d"},
        {extract_mydate, R"~([field:pubdate function='MyDate("Y-m-d",@me)'/])~", "Y-m-d"},
        {extract_pagesize, "{dede:list pagesize='12'}", "12"},
        {extract_mytypeid, "{dede:likearticle mytypeid=9}", "9"},
        {extract_include_filename, "{dede:include filename='head.htm'/}", "head.html"},
        {extract_include_filename, "{dede:include filename='head_m.htm'/}", "head.html"},
        {extract_include_filename, R"~({dede:include filename="index_m.htm"/})~", "index.html"},
        {extract_include_filename, "{dede:include filename='foot.html'/}", "foot.htmll"},
        {extract_include_filename, "{dede:include/}", ""},
        {extract_href, R"~(<a href="[field:arcurl/]">)~", "[field:arcurl/]"},
        {extract_href, "<a href='[field:arcurl/]'>", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.reader(c.block), c.expected) << c.block;
}

// A quoted value runs to its closing quote, even across a line break.
TEST(AttributeReaders, ValuesSpanLineBreaks) { EXPECT_EQ(extract_typeid("{x typeid='1\n2'}"), "1\n2"); }

}  // namespace
}  // namespace dede
