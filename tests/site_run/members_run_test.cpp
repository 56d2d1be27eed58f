// The site's people through the whole-site run: ranks as member groups,
// members who log in with their old password (NuvokCMS's check computed
// here) or are named for a reset, comments on the migrated items, guestbook
// messages with their replies, and the documents flagged f as slides; again
// after a stop, with --update, after --fresh and undone, on both targets.

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <atomic>
#include <cstdio>

#include "common/execution_log.h"
#include "common/text.h"
#include "site_run/rollback.h"
#include "site_run/site_fixture.h"
#include "site_run/site_run.h"
#include "site_verify/verification.h"
#include "support/nuvok_shows.h"

namespace dede::testing {
namespace {

using site_migration::RunOutcome;
using site_migration::RunResult;
using site_profile::SiteProfile;
using site_profile::TargetKind;
using site_verify::MissingReason;
using step_kinds::Part;

RunResult run(const SiteProfile& profile, bool fresh = false, bool update = false,
              const site_migration::ProgressCallback& progress = {},
              const std::atomic<bool>* stop = nullptr) {
    static const std::atomic<bool> kNoStop{false};
    ExecutionLog log;
    site_migration::RunSettings settings{profile, fresh, false};
    settings.update = update;
    settings.batch_size = 2;  // several batches of members, comments and messages
    return site_migration::run_site_migration(settings, stop ? *stop : kNoStop, progress, log);
}

const site_migration::StepProgress& step(const RunResult& result, const std::string& name) {
    for (const auto& done : result.steps)
        if (done.name == name) return done;
    throw std::runtime_error("no step " + name);
}

std::string md5(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    std::string hex;
    for (unsigned i = 0; i < length; ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

// NuvokCMS's login: the stored password is md5(md5(typed)).
bool logs_in(const NuvokTarget& target, const std::string& name, const std::string& typed) {
    const Rows rows = target.rows("SELECT password, status FROM zq_member WHERE username = '" + name + "'");
    return rows.size() == 1 && rows[0][1] == "1" && rows[0][0] == md5(md5(typed));
}

class MembersRunTest : public ::testing::TestWithParam<TargetKind> {
protected:
    MembersRunTest() { site.run(read_text(test_env("DEDE_FIXTURES") + "/dedecms/members.sql")); }
    RunFolder folder;
    DedeSite site;
};

TEST_P(MembersRunTest, PeopleCommentsMessagesAndSlidesArrive) {
    const auto target = make_target(GetParam(), folder, "members");
    const SiteProfile profile = sample_profile(site, *target);
    const RunResult result = run(profile, true);
    ASSERT_EQ(result.outcome, RunOutcome::completed) << result.message;

    // Ranks above 0 become groups beside NuvokCMS's own three, levels kept.
    EXPECT_EQ(target->rows("SELECT gcode, gname FROM zq_member_group ORDER BY id"),
              (Rows{{"1", "初级会员"},
                    {"2", "中级会员"},
                    {"3", "高级会员"},
                    {"10", "注册会员"},
                    {"20", "低级会员"},
                    {"50", "中级会员"}}));
    const auto group = [&](const std::string& gcode) {
        return target->value("SELECT id FROM zq_member_group WHERE gcode = '" + gcode + "'");
    };

    // A whole hash logs in with the old password, whatever case its digits were in.
    EXPECT_TRUE(logs_in(*target, "tom", "123456"));
    EXPECT_FALSE(logs_in(*target, "tom", "1234567"));
    EXPECT_TRUE(logs_in(*target, "lee", "123456"));
    // A cut hash and the administrator's row give no password at all.
    for (const char* name : {"mei", "admin"})
        EXPECT_EQ(
            target->value(std::string("SELECT password FROM zq_member WHERE username = '") + name + "'"), "");
    EXPECT_EQ(target->value("SELECT status FROM zq_member WHERE username = 'admin'"), "0");
    const Rows tom = target->rows(
        "SELECT ucode, useremail, nickname, headpic, gid, sex, register_time, last_login_time, "
        "last_login_ip, "
        "score FROM zq_member WHERE username = 'tom'");
    ASSERT_EQ(tom.size(), 1u);
    EXPECT_EQ(nuvok_decoded(tom[0][2]), "Tom & \"Jerry\"");
    EXPECT_EQ(tom[0], (std::vector<std::string>{"2", "tom@example.com", tom[0][2],
                                                "/uploads/userup/2/myface.jpg", group("20"), "男",
                                                "2024-01-05 09:00:00", "2024-01-07", "3232235796", "35"}));
    EXPECT_EQ(target->value("SELECT gid FROM zq_member WHERE username = 'mei'"), group("10"));

    // The report names the members who must reset their password.
    const site_verify::Verification verification = site_verify::verify_site(profile, &result);
    std::vector<std::pair<std::int64_t, std::string>> named;
    for (const auto& item : verification.missing)
        if (item.kind == "members") named.emplace_back(item.id, item.title);
    EXPECT_EQ(named, (std::vector<std::pair<std::int64_t, std::string>>{{1, "admin"}, {3, "mei"}}));
    for (const auto& item : verification.missing)
        if (item.kind == "members") {
            EXPECT_EQ(item.reason, MissingReason::needs_attention);
        }

    // Comments on the migrated article, by Tom and by a guest; the one on the
    // unpublished article is named.
    const std::string tom_id = target->value("SELECT id FROM zq_member WHERE username = 'tom'");
    const Rows comments = target->rows(
        "SELECT contentid, uid, status, user_ip, likes, oppose, create_time, comment FROM zq_member_comment "
        "ORDER BY id");
    ASSERT_EQ(comments.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(comments[0].begin(), comments[0].end() - 1),
              (std::vector<std::string>{"1", tom_id, "1", "3232235796", "3", "0", "2024-01-07 12:00:00"}));
    EXPECT_EQ(nuvok_decoded(nuvok_unescaped(comments[0][7])), "恭喜乔迁！<b>新址</b>很好\n下次去拜访");
    EXPECT_EQ(std::vector<std::string>(comments[1].begin(), comments[1].end() - 1),
              (std::vector<std::string>{"1", "0", "0", "167772167", "0", "1", "2024-01-07 13:00:00"}));
    EXPECT_EQ(nuvok_decoded(nuvok_unescaped(comments[1][7])), "「恭喜乔迁！」——Tom 的原帖：\n同贺");
    EXPECT_EQ(step(result, "comments").failed, 1);
    bool named_comment = false;
    for (const auto& item : verification.missing)
        named_comment |= item.kind == "comments" && item.id == 3 &&
                         item.reason == MissingReason::write_failed &&
                         item.detail.find("织梦ID 5") != std::string::npos;
    EXPECT_TRUE(named_comment);

    // Guestbook messages, the reply apart from the message.
    const Rows messages = target->rows(
        "SELECT contacts, content, recontent, status, uid, create_time, update_time FROM zq_message ORDER BY "
        "id");
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], (std::vector<std::string>{"访客甲", "网站很好看", "", "1", "0",
                                                     "2024-01-08 15:46:40", "2024-01-08 15:46:40"}));
    EXPECT_EQ(nuvok_unescaped(messages[1][1]), "咨询\n请问营业时间？");
    EXPECT_EQ(nuvok_unescaped(messages[1][2]), "管理员回复：\n每天9点到18点");
    EXPECT_EQ(std::vector<std::string>(messages[1].begin() + 3, messages[1].end()),
              (std::vector<std::string>{"0", tom_id, "2024-01-08 16:46:40", "2024-01-09 16:46:40"}));

    // Slides in DedeCMS's order (newest sortrank first), each linking to its item's new address.
    const Rows slides = target->rows("SELECT title, pic, link, gid FROM zq_slide ORDER BY sorting, id");
    ASSERT_EQ(slides.size(), 3u);
    const auto address = [&](int id) {
        const Rows item = target->rows(
            "SELECT s.filename AS s, c.scode, c.filename AS f FROM zq_content c JOIN zq_content_sort s ON "
            "s.scode = c.scode "
            "WHERE c.id = " +
            std::to_string(id));
        return "/" + (item[0][0].empty() ? item[0][1] : item[0][0]) + "/" + item[0][2] + ".html";
    };
    EXPECT_EQ(slides, (Rows{{"西湖龙井 250g", "/uploads/allimg/240110/10.jpg", address(10), "1"},
                            {"示例公司乔迁新址", "/uploads/allimg/240105/1.jpg", address(1), "1"},
                            {"湖边日出", "/uploads/allimg/240105/6-lp.jpg", address(6), "1"}}));
    EXPECT_NE(address(1), "/2/.html");  // the detail URL's file name is in it

    for (const auto& [label, listed, there] : std::vector<std::tuple<std::string, int, int>>{
             {"会员组", 3, 3}, {"会员", 4, 4}, {"评论", 3, 2}, {"留言", 2, 2}, {"幻灯片", 3, 3}}) {
        bool found = false;
        for (const auto& other : verification.others) {
            if (other.label != label) continue;
            found = true;
            EXPECT_EQ(other.listed, listed) << label;
            EXPECT_EQ(other.in_target, there) << label;
        }
        EXPECT_TRUE(found) << label;
    }
}

TEST_P(MembersRunTest, AStoppedRunGoesOnAndUpdateFreshAndRollbackKeepTheMapTrue) {
    const auto target = make_target(GetParam(), folder, "again");
    SiteProfile profile = sample_profile(site, *target);
    std::atomic<bool> stop{false};
    const RunResult stopped = run(
        profile, true, false,
        [&](const site_migration::Progress& progress) {
            if (progress.step.name == "members" && progress.step.done >= 2) stop = true;
        },
        &stop);
    ASSERT_EQ(stopped.outcome, RunOutcome::stopped);
    const RunResult resumed = run(profile);
    ASSERT_EQ(resumed.outcome, RunOutcome::completed) << resumed.message;
    EXPECT_EQ(step(resumed, "members").already_there + step(resumed, "members").written, 4);
    EXPECT_GE(step(resumed, "members").already_there, 2);
    const auto counts = [&] {
        std::string text;
        for (const char* table :
             {"zq_member_group", "zq_member", "zq_member_comment", "zq_message", "zq_slide"})
            text += target->value(std::string("SELECT count(*) FROM ") + table) + " ";
        return text;
    };
    EXPECT_EQ(counts(), "6 4 2 2 3 ");

    // A member and a message changed in DedeCMS are rewritten in place with
    // --update; what the site itself moves (a login, votes on a comment) is no
    // edit in NuvokCMS that would keep the old values.
    target->run(
        "UPDATE zq_member SET login_count = 3, last_login_time = '2025-01-01', last_login_ip = '1' "
        "WHERE username = 'tom'");
    target->run("UPDATE zq_member_comment SET likes = 9, oppose = 2");
    site.run(
        "UPDATE dede_member SET uname = 'Tommy' WHERE mid = 2; "
        "UPDATE dede_guestbook SET ischeck = 1 WHERE id = 2; UPDATE dede_feedback SET ischeck = 1 WHERE id = "
        "2");
    const RunResult updated = run(profile, false, true);
    ASSERT_EQ(updated.outcome, RunOutcome::completed) << updated.message;
    EXPECT_EQ(step(updated, "members").updated, 1);
    EXPECT_EQ(step(updated, "guestbook").updated, 1);
    EXPECT_EQ(step(updated, "comments").updated, 1);
    EXPECT_EQ(target->value("SELECT nickname FROM zq_member WHERE username = 'tom'"), "Tommy");
    EXPECT_TRUE(logs_in(*target, "tom", "123456"));
    EXPECT_EQ(target->value("SELECT status FROM zq_message WHERE contacts = 'Tom'"), "1");
    EXPECT_EQ(counts(), "6 4 2 2 3 ");

    // A fresh start empties the categories and the content only: the members stay, written once.
    const RunResult fresh = run(profile, true);
    ASSERT_EQ(fresh.outcome, RunOutcome::completed) << fresh.message;
    EXPECT_EQ(step(fresh, "members").already_there, 4);
    EXPECT_EQ(counts(), "6 4 2 2 3 ");

    // Slides left out of the parts make none.
    std::erase(profile.options.parts, Part::slides);
    target->run("DELETE FROM zq_slide");
    ASSERT_EQ(run(profile).outcome, RunOutcome::completed);
    EXPECT_EQ(target->value("SELECT count(*) FROM zq_slide"), "0");

    // The rollback takes every row the runs wrote, and leaves NuvokCMS's own groups.
    ExecutionLog log;
    const auto undone = site_migration::rollback_migration({profile, false, false}, log);
    EXPECT_TRUE(undone.emptied()) << undone.message;
    EXPECT_EQ(counts(), "3 0 0 0 0 ");
    EXPECT_EQ(target->value("SELECT count(*) FROM dede2nuvok_map"), "0");
}

TEST_P(MembersRunTest, ANuvokcmsMemberOfTheSameNameHoldsItsPlace) {
    const auto target = make_target(GetParam(), folder, "held");
    target->run(
        "INSERT INTO zq_member (ucode, username, useremail, usermobile, nickname, password, headpic, status, "
        "activation, gid, wxid, qqid, wbid, score, register_time, login_count, last_login_ip, "
        "last_login_time, "
        "sex, birthday, qq) VALUES ('90001', 'tom', '', '', '本站的Tom', '', '', '1', '1', '1', '', '', '', "
        "0, "
        "'2023-01-01 00:00:00', 0, '0', '', '', '', '')");
    const SiteProfile profile = sample_profile(site, *target);
    const RunResult result = run(profile, true);
    ASSERT_EQ(result.outcome, RunOutcome::completed) << result.message;
    EXPECT_EQ(step(result, "members").failed, 1);
    EXPECT_EQ(target->rows("SELECT nickname FROM zq_member WHERE username = 'tom'"), (Rows{{"本站的Tom"}}));
    EXPECT_EQ(target->value("SELECT count(*) FROM zq_member"), "4");
    // Tom's comment comes as a guest's: the member it names is not his.
    EXPECT_EQ(target->value("SELECT uid FROM zq_member_comment ORDER BY id LIMIT 1"), "0");
}

TEST_P(MembersRunTest, WithNewIdsCommentsAndSlidesFollowTheItemsThroughTheMap) {
    const auto target = make_target(GetParam(), folder, "new_ids");
    // New ids start at 101, none of them a DedeCMS id.
    target->run(GetParam() == TargetKind::sqlite
                    ? "INSERT INTO sqlite_sequence (name, seq) VALUES ('zq_content', 100)"
                    : "ALTER TABLE zq_content AUTO_INCREMENT = 101");
    SiteProfile profile = sample_profile(site, *target);
    profile.options.keep_ids = false;
    ASSERT_EQ(run(profile).outcome, RunOutcome::completed);
    const std::string article =
        target->value("SELECT nuvok_id FROM dede2nuvok_map WHERE kind = 'articles' AND dede_id = 1");
    ASSERT_GT(text_to_int(article), 100);
    EXPECT_EQ(target->rows("SELECT DISTINCT contentid FROM zq_member_comment"), (Rows{{article}}));
    const Rows item = target->rows(
        "SELECT s.filename AS s, c.scode, c.filename AS f FROM zq_content c JOIN zq_content_sort s ON "
        "s.scode = "
        "c.scode WHERE c.id = " +
        article);
    ASSERT_EQ(item.size(), 1u);
    const std::string file = item[0][2].empty() ? article : item[0][2];
    EXPECT_EQ(target->value("SELECT link FROM zq_slide WHERE title = '示例公司乔迁新址'"),
              "/" + (item[0][0].empty() ? item[0][1] : item[0][0]) + "/" + file + ".html");
}

INSTANTIATE_TEST_SUITE_P(Targets, MembersRunTest, ::testing::Values(TargetKind::sqlite, TargetKind::mysql),
                         [](const auto& info) {
                             return info.param == TargetKind::sqlite ? "sqlite" : "mysql";
                         });

}  // namespace
}  // namespace dede::testing
