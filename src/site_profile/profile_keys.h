#pragma once
// The keys a site profile may hold, table by table, shared by the reader
// (which refuses every other key) and the writer.

#include <array>
#include <cstddef>
#include <string_view>

namespace dede::site_profile {

inline constexpr std::array<std::string_view, 7> kRootKeys = {
    "source", "target", "options", "categories", "custom_model", "files", "urls"};
inline constexpr std::array<std::string_view, 10> kSourceKeys = {
    "host",    "port", "user", "password", "database", "prefix", "backup", "allow_incomplete",
    "charset", "site"};
// The login keys that a backup takes the place of.
inline constexpr std::array<std::string_view, 4> kServerOnlyKeys = {"host", "port", "user", "password"};
inline constexpr std::array<std::string_view, 7> kTargetKeys = {"kind", "file",     "host",    "port",
                                                                "user", "password", "database"};
inline constexpr std::array<std::string_view, 11> kOptionsKeys = {
    "area_code",  "keep_ids",    "keep_times", "fixed_author_source",   "subname_field",
    "pic_field",  "url_pattern", "parts",      "update_replaces_edits", "hide_withdrawn",
    "merge_sites"};
inline constexpr std::array<std::string_view, 1> kCategoriesKeys = {"map"};
inline constexpr std::array<std::string_view, 4> kCustomModelKeys = {"table", "channel", "categories",
                                                                     "fields"};
inline constexpr std::array<std::string_view, 3> kCustomFieldKeys = {"field", "target", "position"};
inline constexpr std::array<std::string_view, 4> kFilesKeys = {"dede_root", "nuvok_root", "old_addresses",
                                                               "download"};

inline constexpr std::array<std::string_view, 4> kUrlsKeys = {"content", "category", "list_page", "new_site"};
// The tokens of the [urls] templates; {page} only in list_page.
inline constexpr std::array<std::string_view, 5> kUrlTokens = {"scode", "sort", "filename", "id", "page"};

// The custom-model page has three rows of mapping boxes.
inline constexpr std::size_t kMaxCustomFields = 3;

inline constexpr std::string_view kSourcePasswordVariable = "DEDE2NUVOK_SOURCE_PASSWORD";
inline constexpr std::string_view kTargetPasswordVariable = "DEDE2NUVOK_TARGET_PASSWORD";

}  // namespace dede::site_profile
