#pragma once
// The links inside the migrated bodies: every href to an old address of a
// migrated item or category, written on an old host, root-relative or
// relative to its page, becomes its new address. Links to what the plan
// does not map are kept as they are and named, to be looked up among what
// was not migrated.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "site_files/site_addresses.h"
#include "site_urls/url_plan.h"

namespace dede::site_urls {

struct LinkScan {
    std::string text;  // the body with its links rewritten
    std::int64_t rewritten = 0;
    // Root-relative raw paths of the page links the plan does not map.
    std::vector<std::string> unknown;
};

class SiteLinks {
public:
    // `old_hosts`: the old site's addresses, whose paths do not count.
    SiteLinks(const UrlPlan& plan, const site_files::OldAddresses& old_hosts);

    // The raw root-relative path (with its query, without its fragment) that
    // a link names on the old site, relative links read from `page`; nothing
    // for a link elsewhere, an anchor, or a relative one without a page.
    std::optional<std::string> site_path(std::string_view link, std::string_view page) const;

    // The new address (root-relative, percent-encoded) of a raw old one.
    std::optional<std::string> new_address(const std::string& old_path) const;

    // Rewrites the links of a body served at `page` (empty when unknown).
    LinkScan rewrite(std::string_view body, std::string_view page) const;

private:
    bool is_new_address(const std::string& path) const;

    const UrlPlan& plan_;
    const std::vector<ListRule>& list_rules_;
    site_files::OldAddresses old_hosts_;
};

}  // namespace dede::site_urls
