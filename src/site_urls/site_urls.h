#pragma once
// The addresses step of a whole-site run: the DedeCMS site's categories and
// items read beside what the target holds for them, planned into redirects.
// Used by the run's step "网址" and by `dede2nuvok urls`.

#include <atomic>
#include <string>

#include "site_profile/site_profile.h"
#include "site_urls/url_plan.h"

namespace dede {
class SourceReader;
class TargetWriter;
}  // namespace dede

namespace dede::site_urls {

// A link inside a body to an old address of what was not migrated.
struct LeftLink {
    std::int64_t body = 0;  // the NuvokCMS content row that holds it
    std::string address;    // the raw root-relative path it names
    UrlKind kind = UrlKind::content;
    std::int64_t id = 0;  // the DedeCMS id it names
};

struct UrlsReport {
    std::string error;  // the addresses could not be read at all
    UrlPlan plan;
    std::string new_site;
    // false with keep_ids off: items cannot be matched, only categories are mapped
    bool items_mapped = true;
    bool finished = false;    // false when a stop ended the step midway
    std::string files_error;  // the redirect files could not be written
    // The links inside the bodies.
    std::int64_t links_rewritten = 0;
    std::vector<LeftLink> links_left;
    std::int64_t bodies_failed = 0;  // bodies whose rewritten links the target refused
    std::string bodies_error;        // the target's words for the first of them
};

// Reads the DedeCMS site (arctype, archives, sysconfig) and the target's
// categories and items; `stop` is read between batches.
[[nodiscard]] UrlsReport plan_site_urls(const site_profile::SiteProfile& profile, SourceReader& source,
                                        TargetWriter& target, const std::atomic<bool>& stop,
                                        std::int64_t batch_size = 1000);

// Rewrites the links of every body the migration wrote (items, single pages;
// none NuvokCMS changed since) to the old addresses the plan maps, and lists
// the links to old addresses of what was not migrated. False when it ended
// early: a stop, or a database that did not answer (`error` says so). `run`:
// the run asking, whose own rows are taken as unchanged (0: none).
[[nodiscard]] bool rewrite_site_links(UrlsReport& report, const site_profile::SiteProfile& profile,
                                      SourceReader& source, TargetWriter& target,
                                      const std::atomic<bool>& stop, std::int64_t batch_size = 1000,
                                      std::int64_t run = 0);

// DedeCMS's cfg_cmspath and cfg_cli_time; the defaults when the site has no sysconfig.
DedeSite read_dede_site(SourceReader& source, std::string_view table_prefix);

// The report's section "网址" and a line or two for the summary.
std::string urls_html(const UrlsReport& report);
std::string urls_summary(const UrlsReport& report);

}  // namespace dede::site_urls
