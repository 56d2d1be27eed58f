#pragma once
// What the check needs to know of a migrated site: the categories and items
// the migration map names, as NuvokCMS holds them and as DedeCMS had them.
// Plain data: read from the map and the DedeCMS tables (read_site_rows.h),
// or made by hand in the tests.

#include <cstdint>
#include <string>
#include <vector>

#include "site_urls/url_plan.h"

namespace dede::site_check {

struct CheckedCategory {
    std::int64_t dede_id = 0;
    std::int64_t dede_parent = 0;  // 0 at the top
    std::string name;
    std::string code;      // zq_content_sort.scode
    std::string filename;  // zq_content_sort.filename
    bool single_page = false;
    std::string list_template, content_template;  // listtpl, contenttpl
};

struct CheckedItem {
    std::string kind;  // the map's kind: "articles" ... or "page"
    std::int64_t dede_id = 0;
    std::int64_t nuvok_id = 0;
    std::string code;      // zq_content.scode
    std::string filename;  // zq_content.filename
    // As DedeCMS had them: the title, and the start of the body's visible text.
    std::string title;
    std::string body_start;
};

struct SiteRows {
    std::vector<CheckedCategory> categories;
    std::vector<CheckedItem> items;              // single pages under the kind "page"
    std::string tag;                             // a tag a migrated item carries, for the tag page
    std::vector<site_urls::Redirect> redirects;  // every old address with its new one, when asked for
    std::string new_site;                        // [urls] new_site: where redirects lead, when absolute
};

// Characters of a body's text that must show on its page.
inline constexpr std::size_t kBodyStartCharacters = 40;

}  // namespace dede::site_check
