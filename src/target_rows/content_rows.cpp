/*
 * Builds zq_content inserts from staged items. content_row and single_page_row each fill a
 * ContentValues from the cells, and content_insert lays it out in column order, with or without an
 * id. CategoryPairing and paired_code both match DedeCMS category ids to NuvokCMS codes by
 * position; the first remembers its code between rows, the second answers each question afresh.
 */
#include "target_rows/content_rows.h"

#include <algorithm>
#include <array>

#include "common/html_escape.h"
#include "common/text.h"
#include "source/staging_layouts.h"

namespace dede {
namespace {

// Every column the two imports write, after the optional id.
constexpr std::array<std::string_view, 32> kContentColumnsWithId{
    "id",          "acode",       "scode",       "subscode",   "title",    "titlecolor",  "subtitle",
    "filename",    "author",      "source",      "outlink",    "date",     "ico",         "pics",
    "picstitle",   "content",     "tags",        "enclosure",  "keywords", "description", "sorting",
    "status",      "istop",       "isrecommend", "isheadline", "visits",   "likes",       "oppose",
    "create_user", "update_user", "create_time", "update_time"};
// A view of the same array without its first name, so "id" must stay first.
const std::span<const std::string_view> kContentColumns = std::span(kContentColumnsWithId).subspan(1);

// The values of the columns after the optional id, in their order.
struct ContentValues {
    // Both row functions fill these fifteen by position. They are all strings, so a swapped pair
    // would compile and land in the wrong columns.
    std::string area_code, category_code, title, subtitle, filename, date, ico, pics, content, enclosure,
        keywords, description, visits, create_time, update_time;
    // These and the flags below keep their defaults unless content_row sets them; single_page_row
    // leaves them all as they are.
    std::string second_code{}, author = "admin", source = "本站", outlink{}, captions{};
    std::string on_top = "0", recommended = "0", headline = "0";
};

// Takes the values by its own copy, since it empties them while building the row.
InsertRow content_insert(ContentValues v, std::optional<std::string> id) {
    // A value of the row, or a fixed text; the values are moved, since a list
    // initializer would copy every body.
    struct Slot {
        // Null means the slot's text is `fixed`.
        std::string* value;
        std::string_view fixed;
    };
    const auto fixed = [](std::string_view text) { return Slot{nullptr, text}; };
    const auto moved = [](std::string& value) { return Slot{&value, {}}; };
    std::vector<std::string> values;
    values.reserve(kContentColumnsWithId.size());
    if (id) values.push_back(std::move(*id));
    // The 31 slots follow kContentColumns one for one: the fifth, "#333333", is titlecolor and the
    // sixteenth, empty, is tags. A new column needs its slot at the same place.
    for (const Slot& slot : {moved(v.area_code),   moved(v.category_code),
                             moved(v.second_code), moved(v.title),
                             fixed("#333333"),     moved(v.subtitle),
                             moved(v.filename),    moved(v.author),
                             moved(v.source),      moved(v.outlink),
                             moved(v.date),        moved(v.ico),
                             moved(v.pics),        moved(v.captions),
                             moved(v.content),     fixed(""),
                             moved(v.enclosure),   moved(v.keywords),
                             moved(v.description), fixed("255"),
                             fixed("1"),           moved(v.on_top),
                             moved(v.recommended), moved(v.headline),
                             moved(v.visits),      fixed("0"),
                             fixed("0"),           fixed("admin"),
                             fixed("admin"),       moved(v.create_time),
                             moved(v.update_time)}) {
        if (slot.value) {
            values.push_back(std::move(*slot.value));
        } else {
            values.emplace_back(slot.fixed);
        }
    }
    // An optional stays set after its string has been moved out, so testing `id` again still picks
    // the column list that fits the values.
    return InsertRow{"zq_content",
                     id ? std::span<const std::string_view>(kContentColumnsWithId) : kContentColumns,
                     std::move(values)};
}

// A software item's download addresses: NuvokCMS's enclosure holds one, so
// the first goes there and every further one becomes a link after the
// introduction, where a visitor can still use it.
struct DownloadLinks {
    std::string first;
    std::string further;  // HTML for the body's end; empty with one address
};

// Splits the cell at line ends. "u1\r\nu2\r\nu3" gives u1 as first and a list of links to u2 and
// u3; an empty cell gives two empty strings.
DownloadLinks download_links(std::string_view cell) {
    DownloadLinks links;
    std::vector<std::string> addresses;
    while (!cell.empty()) {
        const std::size_t end = cell.find_first_of("\r\n");
        std::string_view address = cell.substr(0, end);
        // A "\r\n" pair is cut twice, and the empty piece between the two characters is dropped
        // here, as blank lines are.
        if (!address.empty()) addresses.emplace_back(address);
        if (end == std::string_view::npos) break;
        cell.remove_prefix(end + 1);
    }
    if (addresses.empty()) return links;
    links.first = addresses.front();
    if (addresses.size() == 1) return links;
    links.further = "\n<ul class=\"downloads\">";
    for (std::size_t i = 1; i < addresses.size(); ++i) {
        // Escaped because the address stands both in an attribute and as link text.
        const std::string address = html_escape(addresses[i]);
        links.further += "<li><a href=\"" + address + "\">" + address + "</a></li>";
    }
    links.further += "</ul>";
    return links;
}

}  // namespace

CategoryPairing::CategoryPairing(std::string_view dede_ids, std::string_view nuvok_codes)
    : dede_ids_(split_id_list(dede_ids)), nuvok_codes_(split_id_list(nuvok_codes)) {}

// With ids 3, 5, 8 and codes 10, 12, a row of category 5 takes "12", and one of 8 clears the code
// and records "8" as unpaired. A row of 9 matches nothing and leaves the code and unpaired id as
// they were.
void CategoryPairing::next_row(std::string_view dede_id) {
    // The loop runs on after a match, so for an id listed twice the last position decides, even if
    // it has no code.
    for (std::size_t k = 0; k < dede_ids_.size(); ++k) {
        if (dede_ids_[k] != dede_id) continue;
        if (k < nuvok_codes_.size()) {
            code_ = nuvok_codes_[k];
        } else {
            code_.reset();
            unpaired_id_ = dede_ids_[k];
        }
    }
}

std::string unpaired_category_log_line(std::string_view dede_id, std::string_view item_id) {
    return "新增1条数据失败，DEDE分类ID " + std::string(dede_id) +
           " 在NUVOKCMS分类ID中没有对应位置的分类ID，未写入，请补全分类ID。原数据ID为：" +
           std::string(item_id) + "执行时间：";
}

// The returned function owns its split lists, so it may outlive both arguments.
CategoryCode paired_code(std::string_view dede_ids, std::string_view nuvok_codes) {
    return [ids = split_id_list(dede_ids),
            codes = split_id_list(nuvok_codes)](std::string_view dede_id) -> std::optional<std::string> {
        std::optional<std::string> code;
        // Stops at the shorter list, so an id without a partner gives nothing, as an unlisted one
        // does. Of duplicates, the last with a code wins.
        for (std::size_t k = 0; k < ids.size() && k < codes.size(); ++k)
            if (ids[k] == dede_id) code = codes[k];
        return code;
    };
}

// The caller supplies the category code already paired; second categories are looked up here.
InsertRow content_row(const StagingList& list, std::size_t row, const ContentRowSettings& settings) {
    using namespace content_col;
    auto cell = [&](std::size_t column) { return list.cell(row, column); };
    auto doubled = [&](std::size_t column) { return undo_quote_doubling(list.cell(row, column)); };
    // Serves as both date and update_time; create_time has its own source, the staged time or
    // now_created.
    std::string published = settings.keep_times ? cell(kUpdateTime) : settings.now_published;
    // An item without clicks starts at one visit; other counts are copied as text.
    std::string visits = text_to_int(cell(kClicks)) == 0 ? "1" : cell(kClicks);
    DownloadLinks downloads = download_links(cell(kDownload));
    ContentValues values{settings.area_code,
                         settings.category_code,
                         doubled(kTitle),
                         cell(kSubtitle),
                         cell(kFilename),
                         published,
                         cell(kThumbnail),
                         cell(kPictures),
                         doubled(kBody) + downloads.further,
                         std::move(downloads.first),
                         doubled(kKeywords),
                         doubled(kDescription),
                         std::move(visits),
                         settings.keep_times ? cell(kTime) : settings.now_created,
                         published};
    const std::vector<std::string> flags = split_id_list(cell(kFlags));
    const auto flagged = [&](std::string_view letter) {
        return std::find(flags.begin(), flags.end(), letter) != flags.end() ? "1" : "0";
    };
    values.recommended = flagged("c");
    values.headline = flagged("h");
    values.on_top = cell(kOnTop) == "1" ? "1" : "0";
    // The redirect address counts only with flag j. flagged returns a character pointer, so the
    // string_view is needed to compare text and not addresses.
    if (flagged("j") == std::string_view("1")) values.outlink = cell(kRedirect);
    values.captions = cell(kCaptions);
    // The first id with a code wins, as NuvokCMS's subscode gets one. For ids 0, 7, 9 where only 9
    // is paired, 0 is passed over, 7 finds nothing and 9 supplies the code.
    if (settings.second_category)
        for (const std::string& id : split_id_list(cell(kSecondCategories))) {
            if (text_to_int(id) <= 0) continue;
            if (auto code = settings.second_category(id)) {
                values.second_code = std::move(*code);
                break;
            }
        }
    // An empty staged cell replaces the default too, so the author can end up empty.
    if (settings.dede_author_source) {
        values.author = cell(kWriter);
        values.source = cell(kSource);
    }
    return content_insert(std::move(values),
                          settings.keep_id ? std::optional<std::string>(cell(kItemId)) : std::nullopt);
}

// The category cell is written as the code directly, without pairing, so it must already hold a
// NuvokCMS code. One time fills date, create_time and update_time, and an id of 0 still counts as
// given.
InsertRow single_page_row(const StagingList& list, std::size_t row, std::string_view area_code,
                          std::string_view item_time, std::optional<std::int64_t> id) {
    using namespace content_col;
    auto cell = [&](std::size_t column) { return list.cell(row, column); };
    auto doubled = [&](std::size_t column) { return undo_quote_doubling(list.cell(row, column)); };
    const std::string time(item_time);
    return content_insert(ContentValues{std::string(area_code), cell(kCategoryId), doubled(kTitle), "", "",
                                        time, cell(kThumbnail), cell(kPictures), doubled(kBody), "",
                                        doubled(kKeywords), doubled(kDescription), "26", time, time},
                          id ? std::optional<std::string>(std::to_string(*id)) : std::nullopt);
}

std::string content_log_id(const StagingList& list, std::size_t row) {
    return list.cell(row, content_col::kItemId);
}

}  // namespace dede
