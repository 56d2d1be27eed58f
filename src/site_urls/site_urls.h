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

namespace dede::site_migration {

struct UrlsReport {
    std::string error;  // the addresses could not be read at all
    UrlPlan plan;
    std::string new_site;
    // false with keep_ids off: items cannot be matched, only categories are mapped
    bool items_mapped = true;
    bool finished = false;    // false when a stop ended the step midway
    std::string files_error;  // the redirect files could not be written
};

// Reads the DedeCMS site (arctype, archives, sysconfig) and the target's
// categories and items; `stop` is read between batches.
UrlsReport plan_site_urls(const SiteProfile& profile, SourceReader& source, TargetWriter& target,
                          const std::atomic<bool>& stop, std::int64_t batch_size = 1000);

// DedeCMS's cfg_cmspath and cfg_cli_time; the defaults when the site has no sysconfig.
DedeSite read_dede_site(SourceReader& source, std::string_view table_prefix);

// The report's section "网址" and a line or two for the summary.
std::string urls_html(const UrlsReport& report);
std::string urls_summary(const UrlsReport& report);

}  // namespace dede::site_migration
