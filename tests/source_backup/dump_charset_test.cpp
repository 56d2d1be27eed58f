// The character set a dump is read in: the profile's, its SET NAMES, or its bytes.

#include <gtest/gtest.h>

#include "common/text.h"
#include "source_backup/backup_reader.h"

namespace dede::backup_source {
namespace {

TEST(DumpCharsetTest, TheProfileThenSetNamesThenTheBytesSayIt) {
    const std::string gbk_row = "INSERT INTO `dede_arctype` VALUES (1,'" + utf8_to_gbk("新闻动态") + "');\n";
    const std::string utf8_table = "CREATE TABLE `dede_arctype` (id int) DEFAULT CHARSET=utf8;\n";
    // A head cut inside a character is UTF-8 still.
    const std::string cut_utf8 = utf8_table + "INSERT INTO t VALUES ('新闻" + std::string("\xE5\x8A", 2);
    struct Case {
        const char* name;
        std::string head;
        std::string named;
        std::string charset;
        bool guessed;
    };
    const Case cases[] = {
        {"the profile's", "/*!40101 SET NAMES utf8mb4 */;\n" + gbk_row, "gbk", "gbk", false},
        {"SET NAMES", "/*!40101 SET NAMES latin1 */;\n" + utf8_table, "", "latin1", false},
        {"GBK bytes", utf8_table + gbk_row, "", "gbk", true},
        {"UTF-8 bytes", cut_utf8, "", "utf8", true},
        {"ASCII without a table", "INSERT INTO t VALUES (1);\n", "", "utf8mb4", true},
        // Neither UTF-8 nor GBK (a Latin-1 é before a blank): the tables' word, a guess.
        {"neither", utf8_table + "INSERT INTO t VALUES ('caf\xE9 ');\n", "", "utf8", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DumpCharset charset = dump_charset(c.head, c.named);
        EXPECT_EQ(charset.name, c.charset);
        EXPECT_EQ(charset.guessed, c.guessed);
    }
}

}  // namespace
}  // namespace dede::backup_source
