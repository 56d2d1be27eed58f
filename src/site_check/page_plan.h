#pragma once
// Every page the new site must have, from what the migration map names and
// the [urls] templates: the home page, each category's list (and its page 2
// when its items fill more than one), each item, each single page, the
// search page, one tag page, and, when asked, each old address with the
// new one it must redirect to.

#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "site_check/site_rows.h"

namespace dede::site_check {

enum class PageKind { home, list, list_page, item, single, search, tag, redirect };

struct PageKindInfo {
    PageKind kind;
    std::string_view name;   // in the CSV
    std::string_view label;  // for people
};
std::span<const PageKindInfo> page_kinds();
const PageKindInfo& page_kind_info(PageKind kind);

struct PlannedPage {
    PageKind kind = PageKind::home;
    std::string address{};        // root-relative, percent-encoded, as it is asked for
    std::string item{};           // what it shows, for people: "文章 12《标题》"
    std::string template_name{};  // the NuvokCMS template that makes it, when known
    // As DedeCMS had them: what the page must show (empty: nothing asked).
    std::string title{};
    std::string body_start{};
    // A list page: the addresses of the items it may list; it must link to one.
    std::shared_ptr<const std::set<std::string>> item_links{};
    std::string redirect_to{};  // a redirect: the new address (absolute with new_site)
};

struct PlanSettings {
    site_profile::UrlsProfile urls;
    std::int64_t list_size = 15;  // NuvokCMS's default page size
    // Templates of the search and tag pages' addresses, with {keyword} and
    // {tag}; empty: after the category template's own prefix.
    std::string search_page{};
    std::string tag_page{};
};

// The addresses NuvokCMS's search and tag pages answer at, after the prefix
// the category template starts with ("/", "/?", "/index.php/").
std::string default_search_page(const site_profile::UrlsProfile& urls);
std::string default_tag_page(const site_profile::UrlsProfile& urls);

std::vector<PlannedPage> plan_pages(const SiteRows& rows, const PlanSettings& settings);

}  // namespace dede::site_check
