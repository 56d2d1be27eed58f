/*
 * Runs the check in two phases: first both databases are read into plain rows, then pages are
 * planned from them and requested. A failure in the first phase returns a result with just `site`
 * and `error` set.
 */
#include "site_check/site_check.h"

#include "site_check/read_site_rows.h"
#include "site_run/target_profile.h"
#include "source/site_queries.h"

using namespace dede::site_migration;
using namespace dede::site_profile;

namespace dede::site_check {

SiteCheck check_site(const SiteProfile& profile, const CheckSettings& settings, const std::atomic<bool>& stop,
                     ExecutionLog& log, const CheckProgressCallback& progress) {
    SiteCheck check;
    check.site = settings.site;
    OpenedTarget opened = open_profile_target(profile, log, false);
    if (!opened.refusal.empty()) {
        check.error = std::move(opened.refusal);
        return check;
    }
    SourceReader source(source_settings(profile.source));
    std::string error;
    const std::optional<SiteRows> rows =
        read_site_rows(profile, source, *opened.writer, settings.redirects, stop, error);
    // Closed before the outcome is looked at, so both paths release it and it isn't held open
    // during the page requests.
    opened.writer->close();
    if (!rows) {
        check.error = std::move(error);
        return check;
    }
    const PlanSettings plan{profile.urls.value_or(UrlsProfile{}), PlanSettings{}.list_size,
                            settings.search_page, settings.tag_page};
    return check_pages(plan_pages(*rows, plan), settings, stop, progress);
}

}  // namespace dede::site_check
