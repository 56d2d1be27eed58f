/*
 * Finds the links in a body that name old addresses and gives them their new ones. A link is first
 * brought to one form by site_path: root-relative, path decoded, dot segments resolved, query
 * kept. That form is looked up among the plan's single redirects and then against its list-page
 * rules. What neither knows is reported in the scan, unless it names a file, and the link stays as
 * it was.
 */
#include "site_urls/site_links.h"

#include <algorithm>

#include "common/input_checks.h"
#include "common/text.h"

namespace dede::site_urls {

using site_files::names_file;
using site_files::rewrite_links;

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The colon must come before any "/", "?" or "#": "mailto:x" has a scheme, "a/b:c" has none.
bool has_scheme(std::string_view link) {
    const std::size_t colon = link.find(':');
    return colon != std::string_view::npos && link.find_first_of("/?#") > colon;
}

// "/a/b/../c/./d" as a client resolves it: "/a/c/d".
std::string without_dot_segments(std::string_view path) {
    std::vector<std::string_view> segments;
    // Starts behind the leading slash. The last round may begin at the very end of the path, which
    // yields an empty segment and so keeps the closing slash of "/a/".
    std::size_t at = 1;
    while (at <= path.size()) {
        const std::size_t end = std::min(path.find('/', at), path.size());
        const std::string_view segment = path.substr(at, end - at);
        if (segment == "..") {
            // A ".." above the root is dropped.
            if (!segments.empty()) segments.pop_back();
        } else if (segment != ".") {
            segments.push_back(segment);
        }
        // A closing dot segment names a folder, so an empty segment is added for its slash:
        // "/a/b/.." gives "/a/".
        if ((segment == ".." || segment == ".") && end == path.size()) segments.push_back({});
        at = end + 1;
    }
    std::string out;
    for (const std::string_view segment : segments) out.append("/").append(segment);
    return out.empty() ? "/" : out;
}

// A list page's number between a rule's two halves.
std::optional<std::string_view> page_between(std::string_view path, std::string_view before,
                                             std::string_view after) {
    // The path must be longer than both halves together, so that they cannot overlap and the
    // number is not empty: with "/list_1_" and ".html", "/list_1_3.html" gives "3" and
    // "/list_1_.html" nothing.
    if (path.size() <= before.size() + after.size() || !path.starts_with(before) || !path.ends_with(after))
        return std::nullopt;
    const std::string_view page = path.substr(before.size(), path.size() - before.size() - after.size());
    if (!all_digits(page)) return std::nullopt;
    return page;
}

}  // namespace

// The plan and its list rules are kept by reference, so the plan must outlive this object.
SiteLinks::SiteLinks(const UrlPlan& plan, const site_files::OldAddresses& old_hosts)
    : plan_(plan), list_rules_(plan.list_rules), old_hosts_(old_hosts.hosts_only()) {}

std::optional<std::string> SiteLinks::site_path(std::string_view link, std::string_view page) const {
    while (!link.empty() && is_blank(link.front())) link.remove_prefix(1);
    while (!link.empty() && is_blank(link.back())) link.remove_suffix(1);
    // A bare anchor such as "#top" is empty after this cut and is turned away by the next check.
    link = link.substr(0, link.find('#'));
    if (link.empty() || link.front() == '?') return std::nullopt;
    std::string path;
    if (const auto host = old_hosts_.match(link)) {
        path = link.substr(*host);
        // An old host alone, or one followed directly by a query, means the root page.
        if (path.empty() || path.front() == '?') path.insert(0, "/");
    } else if (link.starts_with("//") || has_scheme(link)) {
        return std::nullopt;
    } else if (link.front() == '/') {
        path = link;
    } else if (!page.empty()) {
        // The page's query goes first, as a slash in it would be taken for a folder: "c.html" on
        // "/a/b.html?x=/y" becomes "/a/c.html".
        const std::string_view folder = page.substr(0, page.substr(0, page.find('?')).rfind('/') + 1);
        path = std::string(folder) + std::string(link);
    } else {
        return std::nullopt;
    }
    const std::size_t query = path.find('?');
    // Decoded before the dot segments are resolved, so that "%2E%2E" counts as "..". The query is
    // joined on again as it was written.
    std::string raw = without_dot_segments(percent_decode(path.substr(0, query)));
    if (query != std::string::npos) raw += path.substr(query);
    return raw;
}

std::optional<std::string> SiteLinks::new_address(const std::string& old_path) const {
    if (auto found = plan_.new_of(old_path)) return found;
    // The first rule that fits wins. The page number is copied as it stands and is not held
    // against rule.pages.
    for (const ListRule& rule : list_rules_)
        if (const auto page = page_between(old_path, rule.old_before, rule.old_after))
            return rule.new_before + std::string(*page) + rule.new_after;
    return std::nullopt;
}

bool SiteLinks::is_new_address(const std::string& path) const {
    if (plan_.leads_to(path)) return true;
    // The rules hold new addresses percent-encoded while `path` is decoded, so the halves are
    // decoded before they are compared.
    return std::any_of(list_rules_.begin(), list_rules_.end(), [&](const ListRule& rule) {
        return page_between(path, percent_decode(rule.new_before), percent_decode(rule.new_after))
            .has_value();
    });
}

LinkScan SiteLinks::rewrite(std::string_view body, std::string_view page) const {
    LinkScan scan;
    scan.text = rewrite_links(body, [&](std::string_view link) -> std::optional<std::string> {
        std::string_view trimmed = link;
        while (!trimmed.empty() && is_blank(trimmed.front())) trimmed.remove_prefix(1);
        const auto path = site_path(trimmed, page);
        if (!path) return std::nullopt;
        // A root-relative link that already names a new address was rewritten
        // before: a second run leaves it.
        if (trimmed.front() == '/' && !trimmed.starts_with("//") && is_new_address(*path))
            return std::nullopt;
        auto address = new_address(*path);
        if (!address) {
            // Links to files are not pages the plan could map, so they are not listed as unknown.
            if (!names_file(*path)) scan.unknown.push_back(*path);
            return std::nullopt;
        }
        // The fragment goes with the new address.
        if (const std::size_t hash = trimmed.find('#'); hash != std::string_view::npos)
            *address += std::string(trimmed.substr(hash));
        ++scan.rewritten;
        return address;
    });
    return scan;
}

}  // namespace dede::site_urls
