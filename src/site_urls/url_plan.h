#pragma once
// Every old address of the migrated categories and items beside its new
// one: the redirects, the list pages' pattern rules, and what could not be
// mapped (conflicts, addresses that cannot be computed or expressed).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "site_profile/site_profile.h"
#include "site_urls/dede_addresses.h"
#include "site_urls/plan_store.h"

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
    std::vector<ListRule> list_rules;
    std::int64_t unchanged = 0;       // old addresses that stay as they are
    std::int64_t redirect_count = 0;  // exact redirects, without the list pages
    std::vector<UrlProblem> conflicts;
    std::vector<UrlProblem> not_computable;
    std::vector<UrlProblem> refused;  // addresses no redirect file can express
    // The exact addresses on disk (shared by the plan's copies); none in an empty plan.
    std::shared_ptr<PlanStore> store;

    std::int64_t redirected() const;  // exact redirects and list pages
    // Each exact redirect, in old-address order; each old address that stays
    // as it is, for the links inside the site.
    void each_redirect(const std::function<void(const Redirect&)>& visit) const;
    void each_same(const std::function<void(const Redirect&)>& visit) const;
    // The new address of a raw old one, an unchanged one too (not the list pages').
    std::optional<std::string> new_of(const std::string& old_path) const;
    // Whether an exact old address leads to this raw new one.
    bool leads_to(const std::string& raw_new_path) const;
    // The page each migrated item and category was served at (its static
    // address, or else its dynamic one), by DedeCMS id: relative links in
    // its body start there.
    std::optional<std::string> item_page(std::int64_t id) const;
    std::optional<std::string> category_page(std::int64_t id) const;
    // A plan of just these redirects and rules, as a planner would give it.
    static UrlPlan of(const std::vector<Redirect>& redirects, std::vector<ListRule> rules = {});
};

// List pages DedeCMS fills: its default list size.
inline constexpr std::int64_t kDedeListSize = 10;

class UrlPlanner {
public:
    UrlPlanner(site_profile::UrlsProfile urls, DedeSite site)
        : urls_(std::move(urls)), site_(std::move(site)) {
        plan_.store = std::make_shared<PlanStore>();
    }

    // A category migrated as `nuvok`, with the count of its items.
    void add_category(const DedeCategory& category, const NuvokCategory& nuvok, std::int64_t items);
    void add_item(const DedeItem& item, const DedeCategory& category, const NuvokCategory& nuvok_category,
                  const NuvokItem& nuvok);

    const DedeSite& site() const { return site_; }

    // The plan; empty, with the store's failure, when its scratch database failed.
    UrlPlan finish();

private:
    void map(const std::string& old_path, const std::string& new_path, UrlKind kind, std::int64_t id);
    bool refuse(const std::string& path, UrlKind kind, std::int64_t id);

    site_profile::UrlsProfile urls_;
    DedeSite site_;
    UrlPlan plan_;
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
