// Guestbook messages: DedeCMS's optional guestbook module (a site without
// it has no table, and nothing to move) into NuvokCMS's messages. DedeCMS
// keeps a reply in the message itself, the message first in a box
// (<div class='rebox'>…</div>), a line break, then the reply: the message
// goes to the message, the reply to NuvokCMS's reply. NuvokCMS has no
// subject: a subject other than DedeCMS's "无标题" leads the message.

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

constexpr std::string_view kMessageTable = "zq_message";
constexpr std::array<std::string_view, 14> kMessageColumns{
    "acode",     "contacts", "mobile",      "content",     "user_ip",     "user_os",     "user_bs",
    "recontent", "status",   "create_user", "update_user", "create_time", "update_time", "uid"};

constexpr std::string_view kMessageValues[] = {"id", "title", "mid",     "posttime", "uname",
                                               "ip", "dtime", "ischeck", "msg"};
constexpr std::string_view kReplyBox = "<div class='rebox'>";
constexpr std::string_view kNoSubject = "无标题";

struct Parts {
    std::string message, reply;
};

// The message and its reply: the box is closed by the </div> that matches it.
Parts message_parts(std::string_view msg) {
    if (!msg.starts_with(kReplyBox)) return {typed_text(msg), {}};
    int depth = 0;
    for (std::size_t at = 0; at < msg.size(); ++at) {
        if (msg.compare(at, 4, "<div") == 0) ++depth;
        if (msg.compare(at, 6, "</div>") == 0 && --depth == 0) {
            std::string_view reply = msg.substr(at + 6);
            if (reply.starts_with('\n')) reply.remove_prefix(1);
            return {typed_text(msg.substr(kReplyBox.size(), at - kReplyBox.size())), typed_text(reply)};
        }
    }
    return {typed_text(msg), {}};
}

bool stream_messages(StepHelpers& helpers, StepTracker& tracker) {
    if (!has_rows(tracker)) return true;
    RunContext& c = helpers.context();
    std::string select = "SELECT ";
    for (std::string_view column : kMessageValues) select += std::string(column) + ", ";
    select.resize(select.size() - 2);
    return keyed_batches(
        helpers, select + " FROM " + helpers.prefix() + "guestbook", "id",
        [&](ResultSet& rows, const std::string& ids) {
            std::string members = "0";
            for (bool more = rows.first_row(); more; more = rows.next_row())
                members += "," + std::to_string(text_to_int(rows.field_text("mid")));
            const auto mapped = helpers.mapped(kMapMessage, ids);
            const auto member_ids = helpers.map().mapped(kMapMember, "zq_member", members);
            if (!mapped || !member_ids) return helpers.target_unanswered();
            const int zone = c.source.settings().zone_seconds;
            for (bool more = rows.first_row(); more; more = rows.next_row()) {
                if (helpers.stopping()) return false;
                std::vector<std::string> values;
                for (std::string_view column : kMessageValues) values.emplace_back(rows.field_text(column));
                const std::int64_t id = text_to_int(values[0]);
                const auto member = member_ids->find(text_to_int(values[2]));
                const std::string uid =
                    member == member_ids->end() ? "0" : std::to_string(member->second.nuvok_id);
                std::vector<std::string_view> fingerprinted(values.begin(), values.end());
                fingerprinted.push_back(uid);
                KeyedRow row{
                    helpers.map_entry(kMapMessage, id, fingerprint_of(fingerprinted)),
                    [&values, &helpers, uid, zone]() -> std::optional<InsertRow> {
                        Parts parts = message_parts(values[8]);
                        const std::string subject = html_unescaped(values[1]);
                        if (!subject.empty() && subject != kNoSubject)
                            parts.message = subject + "\n" + parts.message;
                        const std::string asked = dede_time_text(values[6], zone);
                        const std::string replied =
                            text_to_int(values[3]) > 0 ? dede_time_text(values[3], zone) : asked;
                        return InsertRow{
                            kMessageTable,
                            kMessageColumns,
                            {helpers.options().area_code, html_unescaped(values[4]), "",
                             std::move(parts.message), ipv4_number(values[5]), "", "", std::move(parts.reply),
                             text_to_int(values[7]) == 1 ? "1" : "0", "admin", "admin", asked, replied, uid}};
                    },
                    "留言：" + values[0]};
                if (!place_row(helpers, tracker, *mapped, std::move(row))) return false;
            }
            return true;
        });
}

}  // namespace

Step guestbook_step(StepHelpers& helpers) {
    return {.count = table_count(helpers, "guestbook"),
            .stream = [&helpers](StepTracker& tracker) { return stream_messages(helpers, tracker); }};
}

}  // namespace dede::site_migration
