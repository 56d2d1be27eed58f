/*
 * Turns the migrated site's rows into the list of pages to ask for, each with its address, a label
 * and what it should show. plan_pages goes over the items first and collects their addresses by
 * category code; the pass over the categories then needs that collection to know which links a
 * list must hold and whether it has a second page. Home, search, tag and old addresses are added
 * around these two passes. check_page later reads the title, body start, item links and redirect
 * target set here, and skips the content checks for those left unset.
 */
#include "site_check/page_plan.h"

#include <array>
#include <map>

#include "common/text.h"
#include "site_run/site_categories.h"
#include "site_urls/url_text.h"
#include "step_kinds/step_kinds.h"

using namespace dede::site_profile;
using namespace dede::site_urls;
using namespace dede::step_kinds;

namespace dede::site_check {

namespace {

// page_kind_info takes the enumerator's value as the index, so the rows must keep the order of
// PageKind.
constexpr std::array<PageKindInfo, 8> kPageKinds{{
    {PageKind::home, "home", "首页"},
    {PageKind::list, "list", "列表页"},
    {PageKind::list_page, "list_page_2", "列表第2页"},
    {PageKind::item, "item", "内容页"},
    {PageKind::single, "single", "单页"},
    {PageKind::search, "search", "搜索页"},
    {PageKind::tag, "tag", "标签页"},
    {PageKind::redirect, "redirect", "旧地址跳转"},
}};

// The fixed part the category template starts with: NuvokCMS's address prefix.
std::string address_prefix(const UrlsProfile& urls) {
    // "/index.php?s=/{x}/" gives "/index.php?s=/". A template without a brace is taken whole, and
    // one that starts with a brace gives "/".
    const std::string prefix = urls.category.substr(0, urls.category.find('{'));
    return prefix.empty() ? "/" : prefix;
}

std::string filled(std::string_view pattern, std::string_view token, std::string_view value) {
    return replace_all(pattern, token, strict_form(value), false);
}

std::string item_label(const CheckedItem& item) {
    return map_kind_label(item.kind) + " " + std::to_string(item.dede_id) + "《" + item.title + "》";
}

// What an old address belonged to, with its DedeCMS id after it.
constexpr std::array<std::pair<UrlKind, std::string_view>, 3> kRedirectLabels{{
    {UrlKind::category, "分类"},
    {UrlKind::list_page, "分类列表页"},
    {UrlKind::content, "内容"},
}};

// Empty for a kind the table does not list.
std::string redirect_label(UrlKind kind) {
    for (const auto& [known, label] : kRedirectLabels)
        if (known == kind) return std::string(label);
    return {};
}

NuvokCategory nuvok_of(const CheckedCategory& category) { return {category.code, category.filename}; }

}  // namespace

std::span<const PageKindInfo> page_kinds() { return kPageKinds; }

const PageKindInfo& page_kind_info(PageKind kind) { return kPageKinds[static_cast<std::size_t>(kind)]; }

// A prefix that already has a query takes "&" for the next parameter: "/" gives
// "/search/?keyword={keyword}", "/index.php?s=/" gives "/index.php?s=/search/&keyword={keyword}".
std::string default_search_page(const UrlsProfile& urls) {
    const std::string prefix = address_prefix(urls);
    return prefix + "search/" + (prefix.find('?') == std::string::npos ? "?" : "&") + "keyword={keyword}";
}

std::string default_tag_page(const UrlsProfile& urls) { return address_prefix(urls) + "tag/{tag}/"; }

std::vector<PlannedPage> plan_pages(const SiteRows& rows, const PlanSettings& settings) {
    std::vector<PlannedPage> pages;
    pages.push_back({PageKind::home, "/", "首页", "index.html"});
    // Both maps point into rows.categories, which stays unchanged during the call. Items refer to
    // a category by code, parents and single pages by DedeCMS id.
    std::map<std::string, const CheckedCategory*> by_code;
    std::map<std::int64_t, const CheckedCategory*> by_dede_id;
    for (const CheckedCategory& category : rows.categories) {
        by_code[category.code] = &category;
        by_dede_id[category.dede_id] = &category;
    }
    // The items of each category, by code: their addresses, their count.
    std::map<std::string, std::set<std::string>> listed;
    std::map<std::string, const CheckedItem*> single_page_items;
    for (const CheckedItem& item : rows.items) {
        const auto category = by_code.find(item.code);
        // Such an item has no page of its own: its text appears on the page of the category whose
        // DedeCMS id equals the item's. It is kept for the category pass and dropped when no
        // category has that id.
        if (item.kind == step_kinds::kMapPage) {
            const auto page_category = by_dede_id.find(item.dede_id);
            if (page_category != by_dede_id.end()) single_page_items[page_category->second->code] = &item;
            continue;
        }
        // An item whose code matches no category is still planned, with an address built from the
        // code alone and no template name.
        const NuvokCategory nuvok =
            category == by_code.end() ? NuvokCategory{item.code, {}} : nuvok_of(*category->second);
        PlannedPage page{PageKind::item,
                         new_item_address(settings.urls, nuvok, {item.nuvok_id, item.code, item.filename}),
                         item_label(item)};
        if (category != by_code.end()) page.template_name = category->second->content_template;
        page.title = item.title;
        page.body_start = item.body_start;
        // Must come before the move below, which empties `page`.
        listed[item.code].insert(page.address);
        pages.push_back(std::move(page));
    }
    for (const CheckedCategory& category : rows.categories) {
        const std::string label = "分类 " + std::to_string(category.dede_id) + " " + category.name;
        const std::string address = new_category_address(settings.urls, nuvok_of(category));
        if (category.single_page) {
            PlannedPage page{PageKind::single, address, label, category.content_template};
            // A single page without a stored item is still asked for, only without a title or body
            // to look for.
            if (const auto item = single_page_items.find(category.code); item != single_page_items.end()) {
                page.title = item->second->title;
                page.body_start = item->second->body_start;
            }
            pages.push_back(std::move(page));
            continue;
        }
        // A list shows the items of its sub-categories too.
        auto links = std::make_shared<std::set<std::string>>();
        std::int64_t own = 0;
        for (const CheckedCategory& other : rows.categories) {
            bool below = false;
            // Climbs from `other` through its parents until it meets `category` or the top. With 5
            // under 2 under 1, the list of 1 takes in the items of 5, since the climb goes 5, 2,
            // 1. A category counts as below itself.
            for (const CheckedCategory* at = &other; at && !below;) {
                below = at == &category;
                const auto parent = by_dede_id.find(at->dede_parent);
                at = parent == by_dede_id.end() || at->dede_parent == 0 ? nullptr : parent->second;
            }
            if (!below) continue;
            const auto items = listed.find(other.code);
            if (items == listed.end()) continue;
            links->insert(items->second.begin(), items->second.end());
            // Only the category's own items decide about a second page; those of its
            // sub-categories widen the accepted links but not this count.
            if (&other == &category) own = static_cast<std::int64_t>(items->second.size());
        }
        PlannedPage list{PageKind::list, address, label, category.list_template};
        // Left unset when there is nothing to list, so that check_page does not report an empty
        // list.
        if (!links->empty()) list.item_links = links;
        // Copied, not moved, because `list` is reused for the second page, which shares the same
        // set of links and keeps the label and template.
        pages.push_back(list);
        // With a list_size of 10, ten items fit on one page and plan no second; the eleventh does.
        if (own > settings.list_size) {
            list.kind = PageKind::list_page;
            list.address = new_list_page_address(settings.urls, nuvok_of(category), "2");
            pages.push_back(std::move(list));
        }
    }
    // The first item's title is a search that should find something on this site; "a" stands in
    // when there are no items.
    const std::string keyword = rows.items.empty() ? std::string("a") : rows.items.front().title;
    pages.push_back(
        {PageKind::search,
         filled(settings.search_page.empty() ? default_search_page(settings.urls) : settings.search_page,
                "{keyword}", keyword),
         "搜索 " + keyword, "search.html"});
    // Without a tag there is no address to fill in, so no tag page is planned.
    if (!rows.tag.empty())
        pages.push_back(
            {PageKind::tag,
             filled(settings.tag_page.empty() ? default_tag_page(settings.urls) : settings.tag_page, "{tag}",
                    rows.tag),
             "标签 " + rows.tag, "tags.html"});
    for (const Redirect& redirect : rows.redirects) {
        PlannedPage page{PageKind::redirect, request_form(redirect.old_path),
                         redirect_label(redirect.kind) + " " + std::to_string(redirect.id)};
        // The full new address, which check_page compares with the target the server sends for the
        // old one.
        page.redirect_to = rows.new_site + redirect.new_path;
        pages.push_back(std::move(page));
    }
    return pages;
}

}  // namespace dede::site_check
