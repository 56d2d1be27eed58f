#pragma once
// `dede2nuvok check`: the new site, page by page, as a visitor gets it. The
// pages come from the migration map and the [urls] templates (page_plan.h),
// are asked for as a good guest (fetcher.h) and checked (page_checks.h);
// the result is plain data, rendered by check_report.h.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "site_check/page_checks.h"
#include "site_check/page_plan.h"
#include "site_profile/site_profile.h"

namespace dede {
class ExecutionLog;
}

namespace dede::site_check {

struct CheckSettings {
    std::string site;        // the new site's base: "https://staging.example.com"
    bool redirects = false;  // also every old address through the redirect rules
    std::string old_site;    // where the old addresses are asked; empty: `site`
    int parallel = 4;
    double per_second = 0;              // 0: no limit
    double timeout = 30;                // seconds a request may take
    double slow = 5;                    // seconds after which a page counts as slow
    bool polite = false;                // keep to the site's robots.txt
    std::string search_page, tag_page;  // PlanSettings's
};

struct CheckProgress {
    std::int64_t done = 0;   // pages and then pictures and links answered
    std::int64_t total = 0;  // known so far
    std::int64_t wrong = 0;  // pages found wrong so far
};
using CheckProgressCallback = std::function<void(const CheckProgress&)>;

struct WrongPage {
    PageKind kind = PageKind::home;
    std::string address;  // as asked, absolute
    std::string item;
    std::vector<PageProblem> problems;
};

struct KindCount {
    std::int64_t planned = 0, checked = 0, wrong = 0;
};

struct SiteCheck {
    std::string error;  // the pages could not be planned; the rest is then empty
    std::string site, started, ended;
    double seconds = 0;
    std::array<KindCount, 8> kinds{};  // by PageKind
    std::vector<WrongPage> wrong;      // in the plan's order
    std::int64_t resources = 0;        // distinct pictures and links asked for
    std::int64_t robots_skipped = 0;   // pages robots.txt keeps the check from
    bool finished = false;             // false when a stop ended it

    std::int64_t planned() const;
    std::int64_t checked() const;
    std::map<ProblemKind, std::int64_t> problem_counts() const;
    // Every planned page checked and none wrong.
    bool all_right() const { return error.empty() && finished && wrong.empty(); }
};

// The user agent the check names itself by.
std::string check_user_agent();

// Asks for every page and checks it; `stop` ends it early with what was checked.
SiteCheck check_pages(const std::vector<PlannedPage>& pages, const CheckSettings& settings,
                      const std::atomic<bool>& stop, const CheckProgressCallback& progress = {});

// The whole command: reads what the map names and what DedeCMS had (and the
// redirects, when asked), then check_pages. Writes nothing to the site's
// databases.
SiteCheck check_site(const site_profile::SiteProfile& profile, const CheckSettings& settings,
                     const std::atomic<bool>& stop, ExecutionLog& log,
                     const CheckProgressCallback& progress = {});

}  // namespace dede::site_check
