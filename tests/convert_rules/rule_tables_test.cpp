// Templates holding every tag and item field the rule tables know, in plain,
// spaced and capital spellings, against their hand-checked conversions.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "convert_rules/pipelines.h"
#include "convert_rules/search_list.h"

namespace dede {
namespace {

// Runs one template fixture and one search-list fixture through the PC and mobile conversions and
// compares each result with a stored file, character for character. The fixtures are opened in
// binary mode, so line endings count in the comparison. EXPECT checks record a failure and go on:
// with a fixture that cannot be opened, the test is already failed and the rest runs on an empty
// string.
std::string read_fixture(const std::string& name) {
    const char* root = std::getenv("DEDE_FIXTURES");
    EXPECT_NE(root, nullptr);
    std::ifstream in(std::string(root ? root : ".") + "/rule_tables/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(RuleTables, PcChainGivesTheCheckedConversion) {
    EXPECT_EQ(convert_pc_template(read_fixture("template.htm"), true), read_fixture("pc.html"));
}

TEST(RuleTables, MobileChainGivesTheCheckedConversion) {
    EXPECT_EQ(convert_mobile_template(read_fixture("template.htm"), true), read_fixture("mobile.html"));
}

TEST(RuleTables, WithoutTheCompletingStageBothChainsGiveTheCheckedConversion) {
    // The chain calls above and convert_template with these options are held to the same two
    // stored files, so a changed fixture has to suit both ways of converting.
    const ConversionOptions nine_stages{true, false};
    EXPECT_EQ(convert_template(read_fixture("template.htm"), TemplateKind::pc, nine_stages),
              read_fixture("pc.html"));
    EXPECT_EQ(convert_template(read_fixture("template.htm"), TemplateKind::mobile, nine_stages),
              read_fixture("mobile.html"));
}

TEST(RuleTables, PcSearchListGivesTheCheckedConversion) {
    EXPECT_EQ(convert_pc_search_list(read_fixture("search.htm")), read_fixture("search_pc.html"));
}

TEST(RuleTables, MobileSearchListGivesTheCheckedConversion) {
    EXPECT_EQ(convert_mobile_search_list(read_fixture("search.htm")), read_fixture("search_mobile.html"));
}

}  // namespace
}  // namespace dede
