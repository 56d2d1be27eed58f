#pragma once
// The step "网址" alone, on a target migrated before (`dede2nuvok urls`):
// the old addresses read from the source and the target, the links inside
// the bodies rewritten, the redirect files and the report's section made by
// the report. And the check of the new addresses on a running site.

#include <atomic>
#include <functional>
#include <string_view>

#include "site_run/site_run.h"
#include "site_urls/url_check.h"

namespace dede {
class ExecutionLog;
}

namespace dede::site_migration {

// The profile's [urls], or the defaults when it has none. Refused when a
// database cannot be opened.
[[nodiscard]] RunResult run_urls_only(const site_profile::SiteProfile& profile, const std::atomic<bool>& stop,
                                      const ProgressCallback& progress, ExecutionLog& log,
                                      std::int64_t batch_size = 1000);

struct UrlsCheckResult {
    std::string error;  // the addresses could not be read
    site_urls::UrlCheck check;
};

// Plans the addresses (writing nothing) and asks `base` for each new one.
UrlsCheckResult check_site_urls(
    const site_profile::SiteProfile& profile, std::string_view base, const std::atomic<bool>& stop,
    ExecutionLog& log, const std::function<void(std::int64_t done, std::int64_t total)>& progress = {});

}  // namespace dede::site_migration
