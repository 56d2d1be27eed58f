// Slides: DedeCMS's templates feed their slide box with the documents
// flagged f (幻灯), newest first as DedeCMS lists them; each becomes a
// NuvokCMS slide of group 1 (picture, title, link to the item's new address
// as the [urls] templates give it), in that order. A flagged document that
// was not migrated is named instead. After the detail URLs: the address
// holds the item's new file name.

#include <array>

#include "common/text.h"
#include "common/time_text.h"
#include "site_files/file_addresses.h"
#include "site_run/steps/keyed_rows.h"
#include "site_run/steps/steps.h"
#include "site_urls/url_plan.h"
#include "source/site_queries.h"
#include "source/source_connection.h"
#include "target_rows/member_values.h"
#include "target_rows/stored_text.h"

using namespace dede::step_kinds;

namespace dede::site_migration {

namespace {

constexpr std::string_view kSlideTable = "zq_slide";
constexpr std::array<std::string_view, 11> kSlideColumns{
    "acode",   "gid",         "pic",         "link",        "title",      "subtitle",
    "sorting", "create_user", "update_user", "create_time", "update_time"};

// The group the converted templates' slide blocks name.
constexpr std::string_view kSlideGroup = "1";

constexpr std::string_view kFlaggedRows = "FIND_IN_SET('f', flag) > 0 AND arcrank = 0";

struct Flagged {
    std::int64_t id = 0;
    std::string title, picture;
};

// The new address of each migrated item among `items` (NuvokCMS ids), by NuvokCMS id.
std::optional<std::map<std::int64_t, std::string>> item_addresses(
    StepHelpers& helpers, const std::map<std::int64_t, std::int64_t>& items) {
    std::map<std::int64_t, std::string> addresses;
    if (items.empty()) return addresses;
    std::string ids;
    for (const auto& [dede, nuvok] : items) (ids.empty() ? ids : ids += ',') += std::to_string(nuvok);
    const auto rows = helpers.context().target.select(
        "SELECT c.id, c.scode, c.filename AS item_file, s.filename AS sort_file FROM zq_content c LEFT JOIN "
        "zq_content_sort s ON s.scode = "
        "c.scode WHERE c.id IN (" +
        ids + ")");
    if (!rows) return std::nullopt;
    const site_profile::SiteProfile& profile = helpers.context().profile;
    const site_profile::UrlsProfile urls = profile.urls.value_or(site_profile::UrlsProfile{});
    std::string site = urls.new_site;
    while (site.ends_with('/')) site.pop_back();
    for (const auto& row : *rows) {
        const site_urls::NuvokCategory category{shown_text(row.at(1)), shown_text(row.at(3))};
        const site_urls::NuvokItem item{text_to_int(row.at(0)), category.code, shown_text(row.at(2))};
        addresses[item.id] = site + site_urls::new_item_address(urls, category, item);
    }
    return addresses;
}

bool stream_slides(StepHelpers& helpers, StepTracker& tracker) {
    if (!has_rows(tracker)) return true;
    RunContext& c = helpers.context();
    std::optional<ResultSet> rows =
        c.source.select("SELECT id, title, litpic FROM " + helpers.prefix() + "archives WHERE " +
                        std::string(kFlaggedRows) + " ORDER BY sortrank DESC, id DESC");
    if (!rows) return helpers.source_lost();
    std::vector<Flagged> flagged;
    std::string ids = "0";
    for (bool more = rows->first_row(); more; more = rows->next_row()) {
        flagged.push_back({text_to_int(rows->field_text("id")), std::string(rows->field_text("title")),
                           std::string(rows->field_text("litpic"))});
        ids += "," + std::to_string(flagged.back().id);
    }
    const auto mapped = helpers.mapped(kMapSlide, ids);
    const auto items = helpers.map().items_of(ids);
    if (!mapped || !items) return helpers.target_unanswered();
    const auto addresses = item_addresses(helpers, *items);
    if (!addresses) return helpers.target_unanswered();
    std::int64_t position = 0;
    for (const Flagged& slide : flagged) {
        if (helpers.stopping()) return false;
        const auto item = items->find(slide.id);
        const auto address = item == items->end() ? addresses->end() : addresses->find(item->second);
        if (address == addresses->end()) {
            helpers.fail(tracker, slide.id, "幻灯片的文档不在NUVOKCMS中（未迁移）");
            continue;
        }
        const std::string sorting = std::to_string(++position);
        // A list tag shows "-" as no picture.
        std::string picture = slide.picture == "-" ? std::string() : slide.picture;
        const std::array<std::string_view, 4> values{slide.title, picture, address->second, sorting};
        MapEntry entry = helpers.map_entry(kMapSlide, slide.id, fingerprint_of(values));
        if (c.files && !picture.empty()) picture = c.files->field(picture, {"slides", slide.id});
        KeyedRow row{std::move(entry),
                     [&, picture]() -> std::optional<InsertRow> {
                         const std::string now = current_time_text();
                         return InsertRow{
                             kSlideTable,
                             kSlideColumns,
                             {helpers.options().area_code, std::string(kSlideGroup), picture, address->second,
                              html_unescaped(slide.title), "", sorting, "admin", "admin", now, now}};
                     },
                     "幻灯片：" + std::to_string(slide.id)};
        if (!place_row(helpers, tracker, *mapped, std::move(row))) return false;
    }
    return true;
}

}  // namespace

bool flagged_documents(const StepHelpers& helpers) {
    const auto flagged = helpers.context().source.number("SELECT count(*) AS n FROM " + helpers.prefix() +
                                                         "archives WHERE " + std::string(kFlaggedRows));
    return flagged && *flagged > 0;
}

Step slides_step(StepHelpers& helpers) {
    return {.count = table_count(helpers, "archives", kFlaggedRows),
            .stream = [&helpers](StepTracker& tracker) { return stream_slides(helpers, tracker); }};
}

}  // namespace dede::site_migration
