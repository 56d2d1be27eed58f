// Backups as webmasters have them: a dump that starts with a byte-order mark,
// a GBK dump that names no character set, table names a Windows server folded
// to lower case, and a backup whose tables are under other prefixes.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "backup_fixture.h"

namespace dede::testing {
namespace {

// `text` without its lines that hold `part`.
std::string without_lines(const std::string& text, const std::string& part) {
    std::string kept;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(start, end - start);
        if (line.find(part) == std::string::npos) kept += line;
        start = end;
    }
    return kept;
}

class BackupAsFoundTest : public BackupTest {
protected:
    fs::path write(const std::string& name, const std::string& text) const {
        const fs::path path = run_.path() / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Migrates `path` with the sample's profile, its names as `rest` spells them.
    std::unique_ptr<NuvokTarget> migrate_as(const fs::path& path, const std::string& name, Outcome& outcome,
                                            const std::string& prefix, const std::string& model_table) {
        auto target = make_target(site_profile::TargetKind::sqlite, run_, name);
        std::string rest = sample_profile_rest(target->profile().file.string());
        rest = std::regex_replace(rest, std::regex("dede_addoncase"), model_table);
        const std::string profile = write_profile(
            run_, name + ".toml",
            "[source]\nbackup = \"" + path.string() + "\"\nprefix = \"" + prefix + "\"\n" + rest);
        outcome = dede2nuvok(run_, "migrate " + profile, cache());
        return target;
    }
};

TEST_F(BackupAsFoundTest, AMarkAFoldedNameAndAGbkDumpWithoutSetNamesLoadAsTheirPlainDumps) {
    const std::string run_start = now_text();
    Outcome outcome;
    const auto plain = migrate(backup("sample-site.sql"), "plain", outcome);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::string dump = read_text(backup("sample-site.sql").string());

    // MySQL-Front begins its dumps with a byte-order mark.
    const auto marked = migrate(write("marked.sql", "\xEF\xBB\xBF" + dump), "marked", outcome);
    EXPECT_EQ(outcome.status, 0) << outcome.out << outcome.err;
    expect_same_tables(*plain, *marked, run_start);

    // DedeCMS spells the model's table (and the prefix) as the webmaster
    // typed them; the backup of a Windows server has them in lower case.
    const auto folded = migrate_as(backup("sample-site.sql"), "folded", outcome, "DEDE_", "DEDE_addonCase");
    EXPECT_EQ(outcome.status, 0) << outcome.out << outcome.err;
    expect_same_tables(*plain, *folded, run_start);

    // A GBK dump that says no SET NAMES, its tables saying utf8.
    const auto utf8 = migrate(backup("gbk-utf8/backup_data"), "utf8", outcome);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    std::string gbk = without_lines(read_text(backup("gbk/sample-site.sql").string()), "SET NAMES");
    gbk = std::regex_replace(gbk, std::regex("CHARSET=gbk"), "CHARSET=utf8");
    // Where the server refuses such a dump, the message says how it was read and how to name it.
    migrate(write("refused.sql", gbk), "refused", outcome);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find(
                  "（备份中没有 SET NAMES，已按字符集 gbk 读取；若备份是别的字符集，请在配置的 [source] "
                  "中写 charset = \"utf8mb4\" 等）"),
              std::string::npos)
        << outcome.err;
    gbk = std::regex_replace(gbk, std::regex("gbk_chinese_ci"), "utf8_general_ci");
    ASSERT_EQ(gbk.find("SET NAMES"), std::string::npos);
    const auto unnamed = migrate(write("gbk.sql", gbk), "gbk", outcome);
    EXPECT_EQ(outcome.status, 0) << outcome.out << outcome.err;
    expect_same_tables(*utf8, *unnamed, run_start);
    EXPECT_EQ(unnamed->value("SELECT count(*) FROM zq_content WHERE title LIKE '%嘰%'"), "1");
}

TEST_F(BackupAsFoundTest, APrefixTheBackupLacksIsToldWithEveryPrefixThatHoldsDedecmsTables) {
    const std::string dump = read_text(backup("sample-site.sql").string());
    const fs::path both = write("both.sql", dump + std::regex_replace(dump, std::regex("dede_"), "my_"));
    Outcome outcome;
    const auto target = migrate_as(both, "none", outcome, "xx_", "xx_addoncase");
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(
        outcome.err.find("没有表前缀为 xx_ 的织梦数据表；表前缀 dede_、my_ 下有（在配置的 [source] 中写 "
                         "prefix = \"dede_\"，或其中另一个）"),
        std::string::npos)
        << outcome.err;
    EXPECT_EQ(target->value("SELECT count(*) FROM zq_content_sort"), "0");
}

}  // namespace
}  // namespace dede::testing
