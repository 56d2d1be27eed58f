/*
 * Pins down the CSV text that is written, the reading of it back, and the escaping of HTML text.
 * Single cells go through csv_field, whole rows through csv_record, and csv_records turns text
 * into rows again, so one test feeds the writer's output straight to the reader.
 */
#include "common/csv.h"

#include <gtest/gtest.h>

#include "common/html_escape.h"

namespace dede {
namespace {

TEST(Csv, QuotesOnlyWhatNeedsQuoting) {
    struct Case {
        std::string field, expected;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"织梦 模板", "织梦 模板"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\rhere", "\"cr\rhere\""},
        {"{dede:sql sql='select a,b'}", "\"{dede:sql sql='select a,b'}\""},
    };
    for (const Case& c : cases) EXPECT_EQ(csv_field(c.field), c.expected) << c.field;
    EXPECT_EQ(csv_record({"/t/a,b.html", "3", "say \"x\""}), "\"/t/a,b.html\",3,\"say \"\"x\"\"\"\r\n");
    EXPECT_EQ(csv_record({}), "\r\n");
}

TEST(Csv, ReadsWhatItWritesAndWhatSpreadsheetsWrite) {
    using Records = std::vector<std::vector<std::string>>;
    // The CR LF inside the quoted cell must stay data, while the one after the last cell ends the
    // record.
    const std::string written = csv_record({"a,b", "say \"x\"", "two\r\nlines", ""}) + csv_record({"织梦"});
    EXPECT_EQ(csv_records(written), (Records{{"a,b", "say \"x\"", "two\r\nlines", ""}, {"织梦"}}));
    // The byte-order mark is dropped, a bare line feed ends a record, and the blank last line adds
    // none.
    EXPECT_EQ(csv_records("\xEF\xBB\xBFscode,name\n9,案例\n\n"), (Records{{"scode", "name"}, {"9", "案例"}}));
    // A quoted empty cell does make a record, unlike a blank line.
    EXPECT_EQ(csv_records("x,\n\"\""), (Records{{"x", ""}, {""}}));
    EXPECT_TRUE(csv_records("").empty());
}

TEST(Csv, GuardsCellsThatASpreadsheetWouldRunAsFormulas) {
    struct Case {
        std::string field, expected;
    };
    // The guard is an apostrophe before the whole cell. Leading blanks do not hide a formula sign,
    // but a sign further in is harmless.
    const Case cases[] = {
        {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
        {"+1", "'+1"},
        {"-2+3", "'-2+3"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"  =1", "'  =1"},
        {"\t=1", "'\t=1"},
        {"\r=1", "\"'\r=1\""},
        {"a=b", "a=b"},
        {"图-1", "图-1"},
        {"   ", "   "},
    };
    for (const Case& c : cases) EXPECT_EQ(csv_field(c.field), c.expected) << c.field;
}

TEST(HtmlEscape, EscapesMarkupAndQuotes) {
    EXPECT_EQ(html_escape("<a href=\"x\">&'</a> 织梦"),
              "&lt;a href=&quot;x&quot;&gt;&amp;&#39;&lt;/a&gt; 织梦");
}

}  // namespace
}  // namespace dede
