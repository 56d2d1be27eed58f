// Cutting a dump into statements: quotes, comments and escapes that hold a
// semicolon, the line each statement starts on, and a text cut short; fed
// whole and byte by byte, which must not change a thing.

#include "source_backup/statement_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dede::backup_source {
namespace {

// Feeds a dump to StatementSplitter in pieces of a chosen size and collects what it hands back
// through its callback. After the last piece the splitter is asked whether a statement was left
// open, and the line where that one starts is added behind the others. The tests compare these
// results for several piece sizes, so state that the splitter must carry from one feed to the next
// is tested along with the cutting itself.
struct Cut {
    std::vector<std::string> statements;
    std::vector<std::int64_t> lines;
    bool unfinished = false;
};

// The piece size must be above zero, or the loop would never move on. An empty text is never fed
// at all.
Cut split(const std::string& text, std::size_t piece, bool gbk = false) {
    StatementSplitter splitter(gbk);
    Cut cut;
    // substr stops at the end of the text, so the last piece may be shorter than the others.
    for (std::size_t at = 0; at < text.size(); at += piece) {
        splitter.feed(std::string_view(text).substr(at, piece), [&](const Statement& statement) {
            // Makes a string of its own from the text, so the result does not depend on the
            // splitter's buffer after the callback.
            cut.statements.emplace_back(statement.text);
            cut.lines.push_back(statement.line);
        });
    }
    std::int64_t line = 0;
    cut.unfinished = splitter.unfinished(line);
    if (cut.unfinished) cut.lines.push_back(line);
    return cut;
}

TEST(StatementSplitterTest, CutsAtSemicolonsOutsideQuotesAndCommentsWithTheirLines) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> statements;  // without the blanks before each
        std::vector<std::int64_t> lines;
        bool unfinished = false;
    };
    const Case cases[] = {
        {"plain", "SELECT 1;\nSELECT 2;\n", {"SELECT 1;", "\nSELECT 2;"}, {1, 2}},
        {"quotes",
         "INSERT INTO t VALUES('a;b',\"c;d\",`e;f`);",
         {"INSERT INTO t VALUES('a;b',\"c;d\",`e;f`);"},
         {1}},
        {"escapes and doubled quotes",
         "SELECT 'it\\'s; \\\\', 'a''b;';SELECT 3;",
         {"SELECT 'it\\'s; \\\\', 'a''b;';", "SELECT 3;"},
         {1, 1}},
        {"comments",
         "-- a; b\n# c; d\n/* e; f */SELECT 1;\n--\n",
         {"-- a; b\n# c; d\n/* e; f */SELECT 1;"},
         {3}},
        {"a dash pair without a blank is code", "SELECT 1--1;", {"SELECT 1--1;"}, {1}},
        {"versioned comments are code",
         "/*!40101 SET NAMES utf8 */;\n",
         {"/*!40101 SET NAMES utf8 */;"},
         {1}},
        {"line ends inside a text count",
         "SELECT 'a\nb';\r\nSELECT 2;",
         {"SELECT 'a\nb';", "\r\nSELECT 2;"},
         {1, 3}},
        {"cut inside a text", "SELECT 1;\nINSERT INTO t VALUES('abc", {"SELECT 1;"}, {1, 2}, true},
        {"cut before the semicolon", "SELECT 1;\n\nINSERT INTO t VALUES(1)\n", {"SELECT 1;"}, {1, 3}, true},
        {"only comments left", "SELECT 1;\n-- the end\n", {"SELECT 1;"}, {1}},
        {"a DELIMITER block, as mysqldump writes triggers",
         "DELIMITER ;;\n/*!50003 CREATE TRIGGER x BEGIN SET @a = ';;'; END */;;\ndelimiter ;\nSELECT 2;",
         {"/*!50003 CREATE TRIGGER x BEGIN SET @a = ';;'; END */", "SELECT 2;"},
         {2, 4}},
        {"a word that only starts like DELIMITER", "DELIMITERS;", {"DELIMITERS;"}, {1}},
    };
    for (const Case& c : cases) {
        for (std::size_t piece : {c.text.size(), std::size_t{1}, std::size_t{3}}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            const Cut cut = split(c.text, piece);
            // Must stop the test here on a mismatch, since the loop below indexes both lists with
            // the same number.
            ASSERT_EQ(cut.statements.size(), c.statements.size());
            for (std::size_t i = 0; i < cut.statements.size(); ++i)
                EXPECT_EQ(cut.statements[i], c.statements[i]);
            EXPECT_EQ(cut.lines, c.lines);
            EXPECT_EQ(cut.unfinished, c.unfinished);
        }
    }
}

TEST(StatementSplitterTest, GbkTextKeepsABackslashThatIsACharactersSecondByte) {
    // 乗 is 0x81 0x5C in GBK: mysqldump writes it unescaped, DedeCMS's
    // addslashes doubles the backslash.
    const std::string dumped = "INSERT INTO t VALUES('\x81\x5C');SELECT 2;";
    // With pieces of one byte the two halves of the character arrive in separate feeds, so the
    // splitter has to remember the first half.
    const Cut gbk = split(dumped, 1, true);
    ASSERT_EQ(gbk.statements.size(), 2u);
    EXPECT_EQ(gbk.statements[0], "INSERT INTO t VALUES('\x81\x5C');");
    const std::string escaped = "INSERT INTO t VALUES('\x81\x5C\x5C');SELECT 2;";
    // Without the GBK flag the doubled backslash reads as one escaped backslash, so the quote
    // after it still closes the text and both statements are found.
    EXPECT_EQ(split(escaped, 1, false).statements.size(), 2u);
    // Read byte by byte, the dumped text's backslash would escape the quote.
    EXPECT_TRUE(split(dumped, 1, false).unfinished);
}

}  // namespace
}  // namespace dede::backup_source
