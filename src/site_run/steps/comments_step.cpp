// Comments: each DedeCMS comment on a document becomes a NuvokCMS comment on
// the item the document became (through the migration map), by the member
// it became (none for a guest), shown or awaiting review as it was, with its
// IP, time and votes. A comment on a document that was not migrated is not
// written and is named with that reason.

#include <array>

#include "common/text.h"
#include "common/time_text.h"
#include "site_run/steps/keyed_rows.h"
#include "site_run/steps/steps.h"
#include "source/site_queries.h"
#include "source/source_connection.h"
#include "target_rows/member_values.h"

using namespace dede::step_kinds;

namespace dede::site_migration {

namespace {

constexpr std::string_view kCommentTable = "zq_member_comment";
constexpr std::array<std::string_view, 14> kCommentColumns{
    "pid",    "contentid", "comment", "uid",     "puid",        "likes",       "oppose",
    "status", "user_ip",   "user_os", "user_bs", "create_time", "update_user", "update_time"};

constexpr std::string_view kCommentValues[] = {"id",    "aid",  "mid", "ip", "ischeck",
                                               "dtime", "good", "bad", "msg"};

// A reply quotes the comment it answers between DedeCMS's markers, which it
// shows as a box; NuvokCMS shows the text as typed, so the quote becomes text.
std::string comment_text(std::string_view msg) {
    std::string text = replace_all(msg, "{quote}{content}", "「", false);
    text = replace_all(text, "{/content}{title}", "」——", false);
    text = replace_all(text, "{/title}{/quote}", "<br />", false);
    return typed_text(text);
}

// The NuvokCMS ids of the migrated items and members a batch names.
struct Places {
    std::map<std::int64_t, std::int64_t> items;
    std::map<std::int64_t, StepHelpers::Mapped> members;
};

std::string listed(const std::set<std::int64_t>& ids) {
    std::string text = "0";
    for (const std::int64_t id : ids) text += "," + std::to_string(id);
    return text;
}

bool stream_comments(StepHelpers& helpers, StepTracker& tracker) {
    if (!has_rows(tracker)) return true;
    RunContext& c = helpers.context();
    std::string select = "SELECT ";
    for (std::string_view column : kCommentValues) select += std::string(column) + ", ";
    select.resize(select.size() - 2);
    return keyed_batches(
        helpers, select + " FROM " + helpers.prefix() + "feedback", "id",
        [&](ResultSet& rows, const std::string& ids) {
            std::set<std::int64_t> items, members;
            for (bool more = rows.first_row(); more; more = rows.next_row()) {
                items.insert(text_to_int(rows.field_text("aid")));
                members.insert(text_to_int(rows.field_text("mid")));
            }
            const auto mapped = helpers.mapped(kMapComment, ids);
            auto item_ids = helpers.map().items_of(listed(items));
            auto member_ids = helpers.map().mapped(kMapMember, "zq_member", listed(members));
            if (!mapped || !item_ids || !member_ids) return helpers.target_unanswered();
            const int zone = c.source.settings().zone_seconds;
            for (bool more = rows.first_row(); more; more = rows.next_row()) {
                if (helpers.stopping()) return false;
                std::vector<std::string> values;
                for (std::string_view column : kCommentValues) values.emplace_back(rows.field_text(column));
                const std::int64_t id = text_to_int(values[0]);
                const auto item = item_ids->find(text_to_int(values[1]));
                if (item == item_ids->end()) {
                    helpers.fail(tracker, id,
                                 "所评论的文档（织梦ID " + values[1] + "）不在NUVOKCMS中（未迁移）");
                    continue;
                }
                const auto member = member_ids->find(text_to_int(values[2]));
                const std::string uid =
                    member == member_ids->end() ? "0" : std::to_string(member->second.nuvok_id);
                const std::vector<std::string_view> fingerprinted(values.begin(), values.end());
                // The member and the item are part of the row: the row changes when they do.
                const std::string both = std::to_string(item->second) + "," + uid;
                std::vector<std::string_view> with_places = fingerprinted;
                with_places.push_back(both);
                const std::string time = dede_time_text(values[5], zone);
                KeyedRow row{helpers.map_entry(kMapComment, id, fingerprint_of(with_places)),
                             [&values, item, uid, time]() -> std::optional<InsertRow> {
                                 return InsertRow{kCommentTable,
                                                  kCommentColumns,
                                                  {"0", std::to_string(item->second), comment_text(values[8]),
                                                   uid, "0", std::to_string(text_to_int(values[6])),
                                                   std::to_string(text_to_int(values[7])),
                                                   text_to_int(values[4]) == 1 ? "1" : "0",
                                                   ipv4_number(values[3]), "", "", time, "admin", time}};
                             },
                             "评论：" + values[0]};
                if (!place_row(helpers, tracker, *mapped, std::move(row))) return false;
            }
            return true;
        });
}

}  // namespace

Step comments_step(StepHelpers& helpers) {
    return {.count = table_count(helpers, "feedback"),
            .stream = [&helpers](StepTracker& tracker) { return stream_comments(helpers, tracker); }};
}

}  // namespace dede::site_migration
