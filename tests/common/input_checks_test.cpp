// The checks of names, numbers and id lists that the windows' boxes and the
// site profile share.

#include "common/input_checks.h"

#include <gtest/gtest.h>

namespace dede {
namespace {

struct Case {
    const char* input;
    const char* expected;
};

TEST(InputChecks, NamesNumbersAndIdLists) {
    EXPECT_TRUE(is_sql_name("dede_"));
    EXPECT_TRUE(is_sql_name("Site2_"));
    // An empty name passes, so a caller that needs one has to check for that itself.
    EXPECT_TRUE(is_sql_name(""));
    for (const char* bad : {"dede_`", "de de", "a;drop", "x'", "表_", "a-b", "a.b"})
        EXPECT_FALSE(is_sql_name(bad)) << bad;

    for (const char* good : {"17", "-1", " 8 ", "0"}) EXPECT_TRUE(is_whole_number(good)) << good;
    // Full-width digits are refused here, although dede_time_text reads them.
    for (const char* bad : {"", "1 or 1=1", "1.5", "--1", "1)", "１７"})
        EXPECT_FALSE(is_whole_number(bad)) << bad;

    // One trailing comma is dropped and blanks around ids go: " 1 , 2 ," gives "1,2". A blank list
    // is valid and gives empty text, not nullopt.
    for (const Case& c : {Case{"5", "5"}, Case{"5,7,9", "5,7,9"}, Case{"1,2,5,", "1,2,5"},
                          Case{" 1 , 2 ,", "1,2"}, Case{"", ""}, Case{"  ", ""}}) {
        const auto list = id_list_for_sql(c.input);
        ASSERT_TRUE(list.has_value()) << c.input;
        EXPECT_EQ(*list, c.expected) << c.input;
    }
    // The last entry fails for the line feed after its otherwise permitted trailing comma.
    for (const char* bad :
         {",", "1,,2", "1,2,,", ",1", "1) or (1", "1;2", "-1", "1 2", "１,２", "1,2,5,\n"}) {
        EXPECT_FALSE(id_list_for_sql(bad).has_value()) << bad;
    }
}

}  // namespace
}  // namespace dede
