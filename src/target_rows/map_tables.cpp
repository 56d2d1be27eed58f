// The NuvokCMS tables the map's entries name: the columns that tell a row
// changed in NuvokCMS, the column that titles a row, the columns that name
// a row the run sent, and the column the map's NuvokCMS id names.

#include <array>

#include "target_rows/migration_map.h"

namespace dede {

namespace {

// The tags, the file names and the captions are checked too: the run's own
// rewrites of them take the fingerprint again (take_fingerprints()), so
// only NuvokCMS's edits of them change it.
constexpr std::array<std::string_view, 28> kContentChecked{
    "acode",   "scode",       "subscode",   "title",       "titlecolor",  "subtitle",    "filename",
    "author",  "source",      "outlink",    "date",        "ico",         "pics",        "picstitle",
    "content", "tags",        "enclosure",  "keywords",    "description", "sorting",     "status",
    "istop",   "isrecommend", "isheadline", "create_user", "update_user", "create_time", "update_time"};
constexpr std::array<std::string_view, 21> kCategoryChecked{
    "acode",       "mcode",    "pcode",   "scode",       "name",        "listtpl",     "contenttpl",
    "status",      "outlink",  "subname", "ico",         "pic",         "title",       "keywords",
    "description", "filename", "sorting", "create_user", "update_user", "create_time", "update_time"};
constexpr std::array<std::string_view, 10> kLinkChecked{
    "acode",   "gid",         "name",        "link",        "logo",
    "sorting", "create_user", "update_user", "create_time", "update_time"};

constexpr std::array<std::string_view, 8> kLabelChecked{
    "name", "value", "type", "description", "create_user", "update_user", "create_time", "update_time"};
constexpr std::array<std::string_view, 6> kExtFieldChecked{"mcode", "name",        "type",
                                                           "value", "description", "sorting"};
// An item's values row: its columns are the site's own fields, so only the
// item it belongs to is checked.
constexpr std::array<std::string_view, 1> kFieldValuesChecked{"contentid"};
// The columns a map made before the tags, file names and captions were
// checked fingerprinted: its upgrade takes the fingerprints of rows still
// as they were again over today's columns, and leaves those NuvokCMS changed.
constexpr std::array<std::string_view, 25> kContentCheckedBefore{
    "acode",       "scode",       "subscode",    "title",      "titlecolor", "subtitle",    "author",
    "source",      "outlink",     "date",        "ico",        "pics",       "content",     "enclosure",
    "keywords",    "description", "sorting",     "status",     "istop",      "isrecommend", "isheadline",
    "create_user", "update_user", "create_time", "update_time"};
constexpr std::array<std::string_view, 20> kCategoryCheckedBefore{
    "acode",       "mcode",   "pcode",       "scode",       "name",        "listtpl",    "contenttpl",
    "status",      "outlink", "subname",     "ico",         "pic",         "title",      "keywords",
    "description", "sorting", "create_user", "update_user", "create_time", "update_time"};

// Not the login times and counters, the score, likes and votes: the site moves those itself.
constexpr std::array<std::string_view, 10> kMemberGroupChecked{
    "gcode",  "gname",       "description", "status",      "lscore",
    "uscore", "create_user", "update_user", "create_time", "update_time"};
constexpr std::array<std::string_view, 10> kMemberChecked{"ucode",    "username",     "useremail", "nickname",
                                                          "password", "headpic",      "status",    "gid",
                                                          "sex",      "register_time"};
constexpr std::array<std::string_view, 10> kCommentChecked{
    "pid",    "contentid", "comment",     "uid",         "puid",
    "status", "user_ip",   "create_time", "update_user", "update_time"};
constexpr std::array<std::string_view, 13> kMessageChecked{
    "acode",     "contacts", "mobile",      "content",     "user_ip",     "user_os",    "user_bs",
    "recontent", "status",   "create_user", "update_user", "create_time", "update_time"};
constexpr std::array<std::string_view, 11> kSlideChecked{
    "acode",   "gid",         "pic",         "link",        "title",      "subtitle",
    "sorting", "create_user", "update_user", "create_time", "update_time"};

constexpr std::array<std::string_view, 1> kCategoryKeys{"scode"};
constexpr std::array<std::string_view, 2> kContentKeys{"scode", "title"};
constexpr std::array<std::string_view, 2> kLinkKeys{"name", "link"};
constexpr std::array<std::string_view, 1> kLabelKeys{"name"};
constexpr std::array<std::string_view, 2> kExtFieldKeys{"mcode", "name"};
constexpr std::array<std::string_view, 1> kFieldValuesKeys{"contentid"};
// The settings the run carries; the rest of the row is NuvokCMS's own. A row
// the run makes (a target without one) is its language's.
constexpr std::array<std::string_view, 5> kSiteChecked{"title", "keywords", "description", "icp",
                                                       "copyright"};
constexpr std::array<std::string_view, 1> kSiteKeys{"acode"};
constexpr std::array<std::string_view, 1> kMemberGroupKeys{"gcode"};
constexpr std::array<std::string_view, 1> kMemberKeys{"username"};
constexpr std::array<std::string_view, 2> kCommentKeys{"contentid", "create_time"};
constexpr std::array<std::string_view, 2> kMessageKeys{"contacts", "create_time"};
constexpr std::array<std::string_view, 2> kSlideKeys{"title", "link"};

// The content table last: the table of every kind the others do not name.
const std::array<MapTable, 12> kMapTables{
    MapTable{"zq_content_sort", kCategoryChecked, "name", kCategoryKeys},
    MapTable{"zq_link", kLinkChecked, "name", kLinkKeys},
    MapTable{"zq_label", kLabelChecked, "name", kLabelKeys},
    MapTable{"zq_extfield", kExtFieldChecked, "name", kExtFieldKeys},
    MapTable{"zq_content_ext", kFieldValuesChecked, "contentid", kFieldValuesKeys, "contentid"},
    MapTable{"zq_site", kSiteChecked, "title", kSiteKeys},
    MapTable{"zq_member_group", kMemberGroupChecked, "gname", kMemberGroupKeys},
    MapTable{"zq_member", kMemberChecked, "username", kMemberKeys},
    MapTable{"zq_member_comment", kCommentChecked, "comment", kCommentKeys},
    MapTable{"zq_message", kMessageChecked, "contacts", kMessageKeys},
    MapTable{"zq_slide", kSlideChecked, "title", kSlideKeys},
    MapTable{"zq_content", kContentChecked, "title", kContentKeys}};

}  // namespace

std::span<const MapTable> map_tables() { return kMapTables; }

const MapTable& map_table_named(std::string_view table) {
    for (const MapTable& mapped : kMapTables)
        if (mapped.table == table) return mapped;
    return kMapTables.back();
}

const MapTable& map_table_of(std::string_view kind) {
    const step_kinds::StepFacts* step = step_kinds::step_of_map_kind(kind);
    return map_table_named(step ? step->table : kMapTables.back().table);
}

std::string row_key(const MapTable& table, std::string_view alias) {
    return std::string(alias) + "." + std::string(table.key);
}

std::vector<std::string> checked_columns(const MapTable& table, std::string_view alias) {
    std::vector<std::string> columns;
    columns.reserve(table.checked.size());
    for (std::string_view column : table.checked)
        columns.push_back(std::string(alias) + "." + std::string(column));
    return columns;
}

std::span<const std::string_view> checked_before(const MapTable& table) {
    if (table.table == kMapTables.front().table) return kCategoryCheckedBefore;
    if (table.table == kMapTables.back().table) return kContentCheckedBefore;
    return table.checked;
}

}  // namespace dede
