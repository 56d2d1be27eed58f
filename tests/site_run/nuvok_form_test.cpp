// The sample site migrated and read back as NuvokCMS shows it (its own
// unescaping, support/nuvok_shows.h), through the buttons and through the
// whole-site run, into both targets: every title, body, date, link, download
// address, caption and flag is DedeCMS's.

#include <gtest/gtest.h>

#include <atomic>

#include "common/execution_log.h"
#include "site_run/site_fixture.h"
#include "site_run/site_run.h"
#include "site_verify/verification.h"
#include "support/by_hand_migration.h"
#include "support/nuvok_shows.h"

namespace dede::testing {
namespace {

using site_profile::TargetKind;

// A value of the target, as a visitor reads it.
struct Shown {
    const char* select;
    std::string expected;
};

const std::vector<Shown>& shown_as_dedecms_showed() {
    static const std::vector<Shown> shown{
        // Backslashes, quotes, entities and a literal "\r" text.
        {"SELECT title FROM zq_content WHERE id = 3", "行业报告：路径 C:\\data\\2024"},
        {"SELECT content FROM zq_content WHERE id = 3",
         "<p>报告保存在 C:\\data\\2024\\report.pdf，引号 '单' 与 \"双\"。</p><p>代码 &lt;b&gt; 与 "
         "&amp;amp;</p>"},
        {"SELECT description FROM zq_content WHERE id = 3", "反斜杠 \\ 与引号 ' 的测试"},
        {"SELECT title FROM zq_content WHERE id = 2", "It's our 10th birthday 🎂"},
        {"SELECT name FROM zq_content_sort WHERE scode = '7'", "关于我们"},
        {"SELECT content FROM zq_content WHERE scode = '7'",
         "<p>示例公司成立于2010年。We're a \"small\" team — 欢迎来访！🎉</p>\r\n<p>路径 C:\\Sites\\dede</p>"},
        {"SELECT link FROM zq_link WHERE id = 2", "http://tom.example.com/?a=1&b='2'"},
        // Times as the site showed them, at UTC+8.
        {"SELECT date FROM zq_content WHERE id = 1", "2024-01-05 09:00:00"},
        {"SELECT create_time FROM zq_content WHERE id = 13", "2024-01-17 09:00:00"},
        // An external-link category links out.
        {"SELECT outlink || '|' || filename FROM zq_content_sort WHERE scode = '10'",
         "http://bbs.example.com/|"},
        // Software: one enclosure, the further address after the introduction.
        {"SELECT enclosure FROM zq_content WHERE id = 8", "/uploads/soft/240112/tool-2.3.zip"},
        {"SELECT content FROM zq_content WHERE id = 8",
         "<p>一个常用的小工具。It's free.</p>\n<ul class=\"downloads\"><li><a "
         "href=\"http://dl.example.com/soft/tool-2.3.zip\">http://dl.example.com/soft/tool-2.3.zip</a></li></"
         "ul>"},
        // Flags and order, second category, jump address, captions.
        {"SELECT istop || isrecommend || isheadline FROM zq_content WHERE id = 1", "110"},
        {"SELECT istop || isrecommend || isheadline FROM zq_content WHERE id = 2", "001"},
        {"SELECT istop || isrecommend || isheadline FROM zq_content WHERE id = 3", "000"},
        {"SELECT subscode FROM zq_content WHERE id = 3", "2"},
        {"SELECT outlink FROM zq_content WHERE id = 11", "http://shop.example.com/tom?a=1&b=2"},
        {"SELECT outlink FROM zq_content WHERE id = 10", ""},
        {"SELECT pics || '|' || picstitle FROM zq_content WHERE id = 7",
         "/uploads/allimg/240106/7-1.jpg,/uploads/allimg/240106/7-2.jpg|前台,会议室"},
        {"SELECT picstitle FROM zq_content WHERE id = 6", "日出,"},
    };
    return shown;
}

// The stored value of one select. MySQL has no "||" for texts, and its
// client escapes backslashes in what it prints: the value comes as hex.
std::string stored(const NuvokTarget& target, std::string select, TargetKind kind) {
    if (kind == TargetKind::sqlite) return target.value(select);
    const std::size_t from = select.find(" FROM ");
    std::string columns = select.substr(7, from - 7);
    for (std::size_t at; (at = columns.find(" || ")) != std::string::npos;) columns.replace(at, 4, ", ");
    const std::string hex = target.value("SELECT HEX(CONCAT(" + columns + "))" + select.substr(from));
    std::string value;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        value += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return value;
}

void expect_shown(const NuvokTarget& target, TargetKind kind) {
    for (const Shown& value : shown_as_dedecms_showed()) {
        SCOPED_TRACE(value.select);
        EXPECT_EQ(nuvok_shows(stored(target, value.select, kind)), value.expected);
    }
}

class NuvokFormTest : public ::testing::TestWithParam<TargetKind> {
protected:
    RunFolder folder;
    DedeSite site;
};

TEST_P(NuvokFormTest, TheButtonsWriteWhatDedeCmsShowedWithTheirFixedAuthor) {
    const auto target = make_target(GetParam(), folder, "buttons");
    const auto& login = sample_profile(site, *target).source.login;
    const ByHandSource source{login.host, std::to_string(login.port), login.user, login.password,
                              login.database};
    const std::string dir = folder.path().string();
    if (GetParam() == TargetKind::sqlite) {
        run_program(DEDE_TO_SQLITE,
                    migration_script(source, sqlite_by_hand(target->profile().file), dir + "/log"), dir);
    } else {
        const auto& to = target->profile().login;
        run_program(
            DEDE_TO_MYSQL,
            migration_script(
                source, mysql_by_hand(to.host, std::to_string(to.port), to.user, to.password, to.database),
                dir + "/log"),
            dir);
    }
    expect_shown(*target, GetParam());
    EXPECT_EQ(stored(*target, "SELECT author || source FROM zq_content WHERE id = 3", GetParam()),
              "admin本站");
}

TEST_P(NuvokFormTest, TheRunWritesWhatDedeCmsShowedWithItsAuthorAndSource) {
    const auto target = make_target(GetParam(), folder, "run");
    const std::atomic<bool> no_stop{false};
    ExecutionLog log;
    const auto result =
        site_migration::run_site_migration({sample_profile(site, *target), true}, no_stop, {}, log);
    ASSERT_EQ(result.outcome, site_migration::RunOutcome::completed) << result.message;
    expect_shown(*target, GetParam());
    EXPECT_EQ(nuvok_shows(
                  stored(*target, "SELECT author || '|' || source FROM zq_content WHERE id = 3", GetParam())),
              "编辑|未知");
    // Nothing reads as changed: the map's fingerprints are those of the stored form.
    const auto verification = site_verify::verify_site(sample_profile(site, *target), &result);
    EXPECT_EQ(verification.count(site_verify::MissingReason::changed_in_nuvok), 0);
    EXPECT_TRUE(verification.complete()) << site_verify::verification_summary(verification);
}

INSTANTIATE_TEST_SUITE_P(BothTargets, NuvokFormTest, ::testing::Values(TargetKind::sqlite, TargetKind::mysql),
                         [](const auto& info) {
                             return info.param == TargetKind::sqlite ? "sqlite" : "mysql";
                         });

}  // namespace
}  // namespace dede::testing
