// Members: each DedeCMS member becomes a NuvokCMS member of the group its
// rank became. NuvokCMS checks md5(md5(password)); DedeCMS keeps
// md5(password), so a whole hash carries over and the member logs in with
// the old password. A cut hash gives no password that logs in: the member
// comes without one and the report lists it for a reset. The row of an
// administrator (matt 10), which DedeCMS never lets log in on the site,
// comes disabled. A NuvokCMS member outside the map with the same login
// name or code holds its place.

#include <array>

#include "common/text.h"
#include "common/time_text.h"
#include "site_files/file_addresses.h"
#include "site_run/steps/keyed_rows.h"
#include "site_run/steps/steps.h"
#include "source/site_queries.h"
#include "source/source_connection.h"
#include "target_rows/member_values.h"

using namespace dede::step_kinds;

namespace dede::site_migration {

namespace {

constexpr std::string_view kMemberTable = "zq_member";
constexpr std::array<std::string_view, 21> kMemberColumns{"ucode",       "username",      "useremail",
                                                          "usermobile",  "nickname",      "password",
                                                          "headpic",     "status",        "activation",
                                                          "gid",         "wxid",          "qqid",
                                                          "wbid",        "score",         "register_time",
                                                          "login_count", "last_login_ip", "last_login_time",
                                                          "sex",         "birthday",      "qq"};

constexpr std::string_view kMemberValues[] = {"mid",      "userid",    "pwd",    "uname", "sex",
                                              "rank",     "email",     "scores", "matt",  "face",
                                              "jointime", "logintime", "loginip"};
constexpr int kAdministrator = 10;

// DedeCMS's group when its rank became no NuvokCMS group: a new site's first.
constexpr std::string_view kFirstGroup = "1";

constexpr std::string_view kNeedsReset = "织梦中的密码哈希不完整，迁移后无法用原密码登录，需重设密码";
constexpr std::string_view kAdministratorRow = "织梦管理员的会员账号（前台不能登录），迁移为停用、无密码";

struct Member {
    std::int64_t mid = 0;
    std::array<std::string, std::size(kMemberValues)> values;
    std::string_view operator[](std::string_view name) const {
        for (std::size_t k = 0; k < std::size(kMemberValues); ++k)
            if (kMemberValues[k] == name) return values[k];
        return {};
    }
};

bool administrator(const Member& member) { return text_to_int(member["matt"]) == kAdministrator; }

// The last login as a date: NuvokCMS's column holds 11 characters.
std::string login_date(std::string_view seconds, int zone) {
    if (text_to_int(seconds) <= 0) return {};
    return dede_time_text(seconds, zone).substr(0, 10);
}

std::string sex_of(std::string_view dede) { return dede == "男" || dede == "女" ? std::string(dede) : ""; }

InsertRow member_row(const Member& member, std::string headpic, const std::string& group, int zone) {
    const std::optional<std::string> password =
        administrator(member) ? std::nullopt : nuvok_password(member["pwd"]);
    return {kMemberTable,
            kMemberColumns,
            {std::to_string(member.mid),
             std::string(member["userid"]),
             std::string(member["email"]),
             "",
             std::string(member["uname"]),
             password.value_or(std::string(kNoPassword)),
             std::move(headpic),
             administrator(member) ? "0" : "1",
             "1",
             group,
             "",
             "",
             "",
             std::to_string(text_to_int(member["scores"])),
             dede_time_text(member["jointime"], zone),
             "0",
             ipv4_number(member["loginip"]),
             login_date(member["logintime"], zone),
             sex_of(member["sex"]),
             "",
             ""}};
}

// A member written with a caveat, named in the report with its login name.
void name_member(RunResult& result, const Member& member, std::string_view why) {
    result.problems.push_back({.kind = "members",
                               .id = member.mid,
                               .written = true,
                               .error = std::string(why),
                               .columns = {},
                               .title = std::string(member["userid"])});
}

bool stream_members(StepHelpers& helpers, StepTracker& tracker) {
    if (!has_rows(tracker)) return true;
    RunContext& c = helpers.context();
    const auto quote = [&c](std::string_view v) { return c.target.value_text(v); };
    const auto groups_mapped = helpers.map().mapped(kMapMemberGroup, "zq_member_group");
    if (!groups_mapped) return helpers.target_unanswered();
    const auto groups = groups_by_rank(helpers, *groups_mapped);
    if (!groups) return helpers.source_lost();
    const std::string outside =
        " FROM zq_member WHERE " + MigrationMap::unmapped_condition(kMapMember, quote);
    const auto names = helpers.target_keys("SELECT username" + outside);
    const auto codes = helpers.target_keys("SELECT ucode" + outside);
    if (!names || !codes) return helpers.target_unanswered();
    std::string select = "SELECT ";
    for (std::string_view column : kMemberValues) select += std::string(column) + ", ";
    select.resize(select.size() - 2);
    return keyed_batches(
        helpers, select + " FROM " + helpers.prefix() + "member", "mid",
        [&](ResultSet& rows, const std::string& ids) {
            const auto mapped = helpers.mapped(kMapMember, ids);
            if (!mapped) return helpers.target_unanswered();
            const int zone = c.source.settings().zone_seconds;
            for (bool more = rows.first_row(); more; more = rows.next_row()) {
                if (helpers.stopping()) return false;
                Member member;
                for (std::size_t k = 0; k < std::size(kMemberValues); ++k)
                    member.values[k] = std::string(rows.field_text(kMemberValues[k]));
                member.mid = text_to_int(member["mid"]);
                std::vector<std::string_view> values(member.values.begin(), member.values.end());
                MapEntry entry = helpers.map_entry(kMapMember, member.mid, fingerprint_of(values));
                std::string headpic(member["face"]);
                if (c.files && !headpic.empty()) headpic = c.files->field(headpic, {"members", member.mid});
                const auto group = groups->find(text_to_int(member["rank"]));
                const std::string gid =
                    group == groups->end() ? std::string(kFirstGroup) : std::to_string(group->second);
                if (administrator(member)) {
                    name_member(c.result, member, kAdministratorRow);
                } else if (!nuvok_password(member["pwd"])) {
                    name_member(c.result, member, kNeedsReset);
                }
                const bool held =
                    names->contains(member.values[1]) || codes->contains(std::to_string(member.mid));
                KeyedRow row{std::move(entry),
                             [&member, headpic, gid, zone]() -> std::optional<InsertRow> {
                                 return member_row(member, headpic, gid, zone);
                             },
                             "会员：" + member.values[1], held};
                if (!place_row(helpers, tracker, *mapped, std::move(row))) return false;
            }
            return true;
        });
}

}  // namespace

Step members_step(StepHelpers& helpers) {
    return {.count = table_count(helpers, "member"),
            .stream = [&helpers](StepTracker& tracker) { return stream_members(helpers, tracker); }};
}

}  // namespace dede::site_migration
