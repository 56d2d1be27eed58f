// Value literals and the reading of server warnings, without a server.

#include <gtest/gtest.h>

#include "mysql_target/target_connection.h"
#include "mysql_target/value_literal.h"

namespace dede::mysql_target {
namespace {

// A value must not be able to end its own literal, so quotes and backslashes are doubled, while
// line breaks and Chinese text pass through unchanged.
TEST(ValueLiteralTest, QuotesAndBackslashesAreDoubled) {
    EXPECT_EQ(value_literal(""), "''");
    EXPECT_EQ(value_literal("it's"), "'it''s'");
    EXPECT_EQ(value_literal("a\\"), "'a\\\\'");
    // The leading backslash becomes two and the quote after it becomes two, so the literal runs on
    // to the final quote and the DROP stays text.
    EXPECT_EQ(value_literal("\\'); drop table x; --"), "'\\\\''); drop table x; --'");
    EXPECT_EQ(value_literal("中文\r\n"), "'中文\r\n'");
}

TEST(WarnedColumnTest, NamesTheColumnOfEachServerDialect) {
    const std::pair<const char*, const char*> cases[] = {
        {"Data truncated for column 'enclosure' at row 1", "enclosure"},
        {"Out of range value for column 'visits' at row 1", "visits"},
        {"Incorrect integer value: 'abc' for column `db`.`zq_content`.`sorting` at row 1", "sorting"},
        // The quoted value may itself look like a column mention.
        {"Incorrect string value: '\\xF0\\x9F for column 'x' at row 1' for column `d`.`t`.`title` at row 1",
         "title"},
        {"Incorrect datetime value: '' for column 'date' at row 1", "date"},
        {"Field 'def1' doesn't have a default value", ""},
        {"Data truncated for column", ""},
    };
    // A warning that names no column yields no value, which value_or turns into the "" of the last
    // two cases.
    for (const auto& [warning, column] : cases)
        EXPECT_EQ(warned_column(warning).value_or(""), column) << warning;
}

// The row is taken from the end of the warning, so the "at row 5" inside the quoted value loses to
// the real "at row 2".
TEST(WarnedColumnTest, NamesTheRowOfAStatementOfManyRows) {
    const std::pair<const char*, std::size_t> cases[] = {
        {"Data truncated for column 'title' at row 37", 37},
        {"Incorrect string value: 'at row 5' for column `d`.`t`.`title` at row 2", 2},
        {"Field 'def1' doesn't have a default value", 0},
        {"Data truncated for column 'title' at row x", 0},
    };
    // Server rows count from 1, which leaves 0 free to stand for no row number found.
    for (const auto& [warning, row] : cases) EXPECT_EQ(warned_row(warning).value_or(0), row) << warning;
}

}  // namespace
}  // namespace dede::mysql_target
