/*
 * Builds the table from old addresses to new ones and answers questions about it. UrlPlanner
 * expands a new address from the profile's templates, has the old ones computed from the DedeCMS
 * rules, and puts each pair into the PlanStore; list pages become rules with the page number cut
 * out. Problems are collected in the plan and do not stop the work. The add calls come first, then
 * finish, which closes the store and hands the plan over. UrlPlan then reads from that store, and
 * without one its lookups find nothing.
 */
#include "site_urls/url_plan.h"

#include <algorithm>

#include "common/text.h"
#include "site_urls/url_text.h"

namespace dede::site_urls {

namespace {

// A file name the target holds, without the slashes around it.
std::string_view trimmed(std::string_view value) {
    while (value.starts_with('/')) value.remove_prefix(1);
    while (value.ends_with('/')) value.remove_suffix(1);
    return value;
}

// Stands in for the page number, so that add_category can see where the number lands in an
// address. strict_form would write this byte as %01 in a token's value, while {page} goes in
// unencoded.
constexpr char kPageMark = '\x01';

}  // namespace

std::string_view url_kind_name(UrlKind kind) {
    switch (kind) {
        case UrlKind::category:
            return "category";
        case UrlKind::list_page:
            return "list_page";
        case UrlKind::content:
            return "content";
    }
    return {};
}

// A rule counts for its pages: 5 exact redirects with rules of 3 pages and 1 page give 9.
std::int64_t UrlPlan::redirected() const {
    std::int64_t count = redirect_count;
    for (const ListRule& rule : list_rules) count += rule.pages;
    return count;
}

// The flag is the `same` with which map stored the pair: false for a redirect, true for an address
// that stays.
void UrlPlan::each_redirect(const std::function<void(const Redirect&)>& visit) const {
    if (store) store->each(false, visit);
}

void UrlPlan::each_same(const std::function<void(const Redirect&)>& visit) const {
    if (store) store->each(true, visit);
}

std::optional<std::string> UrlPlan::new_of(const std::string& old_path) const {
    if (!store) return std::nullopt;
    auto found = store->find(old_path);
    if (!found) return std::nullopt;
    return std::move(found->new_path);
}

bool UrlPlan::leads_to(const std::string& raw_new_path) const {
    return store && store->leads_to(raw_new_path);
}

// The flag here tells categories (true) from items (false), as in set_page; it is not the one each
// takes.
std::optional<std::string> UrlPlan::item_page(std::int64_t id) const {
    return store ? store->page(false, id) : std::nullopt;
}

std::optional<std::string> UrlPlan::category_page(std::int64_t id) const {
    return store ? store->page(true, id) : std::nullopt;
}

// Skips the refusal test and the conflict list of UrlPlanner::map. When an old address occurs
// twice, the first pair stays and the second is not counted.
UrlPlan UrlPlan::of(const std::vector<Redirect>& redirects, std::vector<ListRule> rules) {
    UrlPlan plan;
    plan.store = std::make_shared<PlanStore>();
    for (const Redirect& redirect : redirects) {
        // The new path is encoded and the old one raw, so they are compared decoded: "/a%20b" is
        // the same address as "/a b".
        const bool same = percent_decode(redirect.new_path) == redirect.old_path;
        if (!plan.store->add(redirect, same)) ++(same ? plan.unchanged : plan.redirect_count);
    }
    plan.store->finish();
    plan.list_rules = std::move(rules);
    return plan;
}

// One pass from left to right, so text that came from a value is not searched for tokens again.
// "/{sort}/{id}.html" with sort "news" and id "12" gives "/news/12.html"; an unknown token such as
// "{x}" stays as written.
std::string expand_url_template(std::string_view pattern, const UrlTokens& tokens) {
    const std::pair<std::string_view, std::string> values[] = {
        {"{scode}", strict_form(tokens.scode)},
        {"{sort}", strict_form(trimmed(tokens.sort))},
        {"{filename}", strict_form(trimmed(tokens.filename))},
        {"{id}", strict_form(tokens.id)},
        {"{page}", std::string(tokens.page)}};
    std::string out;
    for (std::size_t at = 0; at < pattern.size();) {
        const auto value = std::find_if(std::begin(values), std::end(values), [&](const auto& v) {
            return pattern.substr(at).starts_with(v.first);
        });
        if (value == std::end(values)) {
            out += pattern[at++];
        } else {
            out += value->second;
            at += value->first.size();
        }
    }
    return out;
}

// Returns true when the path was refused and noted, and the caller then has to leave that address
// out.
bool UrlPlanner::refuse(const std::string& path, UrlKind kind, std::int64_t id) {
    std::string why = path_refusal(path);
    if (why.empty()) return false;
    plan_.refused.push_back({kind, id, path, std::move(why)});
    return true;
}

// The first pair stored for an old address wins. A second one with the same new address passes
// silently, one with a different address is noted as a conflict, and neither is counted.
void UrlPlanner::map(const std::string& old_path, const std::string& new_path, UrlKind kind,
                     std::int64_t id) {
    if (refuse(old_path, kind, id)) return;
    const bool same = percent_decode(new_path) == old_path;
    if (const auto there = plan_.store->add({old_path, new_path, kind, id}, same)) {
        if (there->new_path != new_path)
            plan_.conflicts.push_back({kind, id, old_path,
                                       "一个旧地址对应两个新地址：" + there->new_path + " 与 " + new_path +
                                           "（保留前者，" + std::string(url_kind_name(there->kind)) + " " +
                                           std::to_string(there->id) + "）"});
        return;
    }
    ++(same ? plan_.unchanged : plan_.redirect_count);
}

namespace {
// A category without a file name is addressed by its code.
std::string_view sort_of(const NuvokCategory& category) {
    return category.filename.empty() ? category.code : category.filename;
}
}  // namespace

// {id} is filled with the category's code, just as {scode} is.
std::string new_category_address(const site_profile::UrlsProfile& urls, const NuvokCategory& category) {
    return expand_url_template(urls.category, {category.code, sort_of(category), {}, category.code, {}});
}

std::string new_list_page_address(const site_profile::UrlsProfile& urls, const NuvokCategory& category,
                                  std::string_view page) {
    return expand_url_template(urls.list_page, {category.code, sort_of(category), {}, category.code, page});
}

std::string new_item_address(const site_profile::UrlsProfile& urls, const NuvokCategory& category,
                             const NuvokItem& item) {
    // Needs a name of its own: the tokens hold views into it until the template is expanded.
    const std::string id = std::to_string(item.id);
    return expand_url_template(
        urls.content,
        {item.code, sort_of(category), item.filename.empty() ? std::string_view(id) : item.filename, id, {}});
}

// Adds the category's own addresses, then one rule for its list pages. The target is tested
// decoded, as path_refusal takes raw paths; if it is refused, the old addresses and the list rule
// are dropped with it.
void UrlPlanner::add_category(const DedeCategory& category, const NuvokCategory& nuvok, std::int64_t items) {
    const std::string target = new_category_address(urls_, nuvok);
    if (refuse(percent_decode(target), UrlKind::category, category.id)) return;
    const DedeAddresses old = category_addresses(category, site_);
    if (!old.paths.empty()) plan_.store->set_page(true, category.id, old.paths.front());
    for (const std::string& path : old.paths) map(path, target, UrlKind::category, category.id);

    // No value, or an address in which the mark does not appear, means there is no page number to
    // build a rule around.
    const auto old_list = list_page_address(category, site_, std::string(1, kPageMark));
    if (!old_list || old_list->find(kPageMark) == std::string::npos) return;
    // Page 1 serves as the sample to test, so a refusal shows a real address instead of the mark
    // byte.
    const std::string first_page = *list_page_address(category, site_, "1");
    if (refuse(first_page, UrlKind::list_page, category.id)) return;
    const std::string new_list = new_list_page_address(urls_, nuvok, std::string_view(&kPageMark, 1));
    const std::size_t old_mark = old_list->find(kPageMark);
    const std::size_t new_mark = new_list.find(kPageMark);
    // Rounds up, with at least one page: 0 and 10 items give 1, 11 items give (11 + 9) / 10 = 2.
    const std::int64_t pages = std::max<std::int64_t>(1, (items + kDedeListSize - 1) / kDedeListSize);
    // An old address "/a/list_3_" + mark + ".html" is split into "/a/list_3_" and ".html".
    ListRule rule{category.id,
                  old_list->substr(0, old_mark),
                  old_list->substr(old_mark + 1),
                  new_list.substr(0, new_mark),
                  new_list.substr(new_mark + 1),
                  pages};
    // If both halves agree, the pages keep their addresses whatever the number, so they are
    // counted and need no rule.
    if (percent_decode(rule.new_before) == rule.old_before &&
        percent_decode(rule.new_after) == rule.old_after)
        plan_.unchanged += pages;
    else
        plan_.list_rules.push_back(std::move(rule));
}

void UrlPlanner::add_item(const DedeItem& item, const DedeCategory& category,
                          const NuvokCategory& nuvok_category, const NuvokItem& nuvok) {
    const std::string target = new_item_address(urls_, nuvok_category, nuvok);
    if (refuse(percent_decode(target), UrlKind::content, item.id)) return;
    // A new address already claimed by another item is noted, but the mapping goes on, so the old
    // addresses of both lead to the shared one.
    if (const auto owner = plan_.store->claim(target, item.id))
        plan_.conflicts.push_back(
            {UrlKind::content, item.id, target,
             "与内容 " + std::to_string(*owner) + " 的新地址相同（NUVOKCMS文件名重复，其中一条无法访问）"});
    const DedeAddresses old = item_addresses(item, category, site_);
    // Does not end the method: the paths that could be computed are still mapped below.
    if (!old.not_computable.empty())
        plan_.not_computable.push_back(
            {UrlKind::content, item.id, {}, "命名规则含 " + old.not_computable + "，数据库中没有它的值"});
    if (!old.paths.empty()) plan_.store->set_page(false, item.id, old.paths.front());
    for (const std::string& path : old.paths) map(path, target, UrlKind::content, item.id);
}

// The plan is moved out together with its store, so the planner must not be used afterwards.
UrlPlan UrlPlanner::finish() {
    plan_.store->finish();
    return std::move(plan_);
}

}  // namespace dede::site_urls
