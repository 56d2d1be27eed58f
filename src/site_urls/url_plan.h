#pragma once
// Every old address of the migrated categories and items beside its new
// one: the redirects, the list pages' pattern rules, and what could not be
// mapped (conflicts, addresses that cannot be computed or expressed).

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "site_profile/site_profile.h"
#include "site_urls/dede_addresses.h"

namespace dede::site_urls {

// A NuvokCMS category or item as the target holds it.
struct NuvokCategory {
    std::string code;
    std::string filename;
};
struct NuvokItem {
    std::int64_t id = 0;
    std::string code;
    std::string filename;
};

enum class UrlKind { category, list_page, content };
std::string_view url_kind_name(UrlKind kind);

struct Redirect {
    std::string old_path;  // raw, root-relative, with its query
    std::string new_path;  // root-relative, percent-encoded
    UrlKind kind = UrlKind::content;
    std::int64_t id = 0;  // the DedeCMS id
};

// A category's list pages: old BEFORE N AFTER -> new BEFORE N AFTER.
struct ListRule {
    std::int64_t category = 0;
    std::string old_before, old_after;  // raw
    std::string new_before, new_after;  // percent-encoded
    std::int64_t pages = 1;             // pages the category's items fill, for the list
};

struct UrlProblem {
    UrlKind kind = UrlKind::content;
    std::int64_t id = 0;
    std::string address;
    std::string detail;
};

struct UrlPlan {
    std::vector<Redirect> redirects;  // in old-address order
    std::vector<Redirect> same;       // old addresses that stay as they are, for the links inside the site
    std::vector<ListRule> list_rules;
    std::int64_t unchanged = 0;  // old addresses that stay as they are
    std::vector<UrlProblem> conflicts;
    std::vector<UrlProblem> not_computable;
    std::vector<UrlProblem> refused;  // addresses no redirect file can express
    // The page each migrated item and category was served at (its static
    // address, or else its dynamic one), by DedeCMS id: relative links in
    // its body start there.
    std::map<std::int64_t, std::string> item_pages, category_pages;

    std::int64_t redirected() const;  // exact redirects and list pages
};

// List pages DedeCMS fills: its default list size.
inline constexpr std::int64_t kDedeListSize = 10;

class UrlPlanner {
public:
    UrlPlanner(site_profile::UrlsProfile urls, DedeSite site)
        : urls_(std::move(urls)), site_(std::move(site)) {}

    // A category migrated as `nuvok`, with the count of its items.
    void add_category(const DedeCategory& category, const NuvokCategory& nuvok, std::int64_t items);
    void add_item(const DedeItem& item, const DedeCategory& category, const NuvokCategory& nuvok_category,
                  const NuvokItem& nuvok);

    const DedeSite& site() const { return site_; }
    // The new address of a raw old one, when the plan maps it (also an unchanged one).
    const std::string* new_address(const std::string& old_path) const;

    UrlPlan finish();

private:
    void map(const std::string& old_path, const std::string& new_path, UrlKind kind, std::int64_t id);
    bool refuse(const std::string& path, UrlKind kind, std::int64_t id);

    site_profile::UrlsProfile urls_;
    DedeSite site_;
    UrlPlan plan_;
    std::map<std::string, Redirect> by_old_;
    std::map<std::string, std::pair<UrlKind, std::int64_t>> owner_of_new_;
};

// A template with its tokens filled: values percent-encoded, the page as it is.
struct UrlTokens {
    std::string_view scode, sort, filename, id, page;
};
std::string expand_url_template(std::string_view pattern, const UrlTokens& tokens);

// The new addresses the templates give a category, its list page `page`
// and an item (whose category is `category`): root-relative, percent-encoded.
std::string new_category_address(const site_profile::UrlsProfile& urls, const NuvokCategory& category);
std::string new_list_page_address(const site_profile::UrlsProfile& urls, const NuvokCategory& category,
                                  std::string_view page);
std::string new_item_address(const site_profile::UrlsProfile& urls, const NuvokCategory& category,
                             const NuvokItem& item);

}  // namespace dede::site_urls
