// Asking for the planned pages and then, once each, for the pictures and
// same-site links they hold.

#include <algorithm>
#include <chrono>
#include <map>
#include <set>

#include "common/time_text.h"
#include "common/version.h"
#include "site_check/robots.h"
#include "site_check/site_check.h"

namespace dede::site_check {

namespace {

// Cuts every trailing slash, so that a path such as /robots.txt can be appended without doubling
// it.
std::string base_of(std::string site) {
    while (site.ends_with('/')) site.pop_back();
    return site;
}

// A picture or link target found on the checked pages. It is kept once per URL, and the pages
// refer to it by its index.
struct Resource {
    std::string url;
    bool picture = false;
    long status = -1;  // -1: not asked (a stop came first)
    // Shown by broken() only for status 0, when there is no HTTP code to show.
    std::string error{};
};

// Serves both as the name whose robots.txt rules are read and as the start of the User-Agent, so
// the two agree.
constexpr std::string_view kAgentToken = "dede2nuvok";

// The site's robots.txt, when it has one; its crawl delay slows the check down.
RobotsRules polite_rules(const std::string& site, Fetcher& fetcher, const std::atomic<bool>& stop) {
    // Any answer but 200 leaves these default rules in force.
    RobotsRules rules;
    fetcher.fetch_all({{site + "/robots.txt"}}, stop, [&rules](std::size_t, FetchAnswer answer) {
        if (answer.status == 200) rules = read_robots(answer.body, kAgentToken);
    });
    // The delay is seconds per request and slow_to takes requests per second: a delay of 10
    // becomes 0.1.
    if (rules.crawl_delay > 0) fetcher.slow_to(1.0 / rules.crawl_delay);
    return rules;
}

// Expects a resource that is_broken accepted: status 0 is worded as no answer, and -1 would be
// printed as if it were a code.
PageProblem broken(const Resource& resource) {
    const std::string answer = resource.status == 0 ? "无应答（" + resource.error + "）"
                                                    : "状态码 " + std::to_string(resource.status);
    if (resource.picture)
        return {ProblemKind::broken_picture, resource.url + " " + answer,
                "图片文件不在新网站上：运行 dede2nuvok files，或检查 [files] 的旧网址"};
    return {ProblemKind::broken_link, resource.url + " " + answer,
            "链接指向不存在的页面：用 dede2nuvok urls 改写正文中的旧链接，或改模板中的链接"};
}

// A picture must answer 200 exactly, while a link fails only on no answer or from 400 up: a 302 is
// broken for a picture and fine for a link. A resource never asked is not counted as broken.
bool is_broken(const Resource& resource) {
    if (resource.status < 0) return false;
    return resource.picture ? resource.status != 200 : resource.status == 0 || resource.status >= 400;
}

}  // namespace

std::string check_user_agent() {
    return std::string(kAgentToken) + "/" + std::string(kVersion) + " (site check)";
}

std::int64_t SiteCheck::planned() const {
    std::int64_t count = 0;
    for (const KindCount& kind : kinds) count += kind.planned;
    return count;
}

std::int64_t SiteCheck::checked() const {
    std::int64_t count = 0;
    for (const KindCount& kind : kinds) count += kind.checked;
    return count;
}

// Counts problems, not pages: a page with three problems adds three. Kinds that did not occur have
// no entry.
std::map<ProblemKind, std::int64_t> SiteCheck::problem_counts() const {
    std::map<ProblemKind, std::int64_t> counts;
    for (const WrongPage& page : wrong)
        for (const PageProblem& problem : page.problems) ++counts[problem.kind];
    return counts;
}

// Works in two passes: the planned pages first, gathering the pictures and same-site links they
// hold, then those resources, once per URL. Broken resources are then added to the problems of
// each page that refers to them. A stop in either pass still returns what was found, with finished
// false.
SiteCheck check_pages(const std::vector<PlannedPage>& pages, const CheckSettings& settings,
                      const std::atomic<bool>& stop, const CheckProgressCallback& progress) {
    SiteCheck check;
    check.site = settings.site;
    check.started = current_time_text();
    // Elapsed time comes from the steady clock, so a change of the system time during the check
    // does not distort it.
    const auto begun = std::chrono::steady_clock::now();
    const std::string site = base_of(settings.site);
    const std::string old_site = settings.old_site.empty() ? site : base_of(settings.old_site);
    // The new site's host must stay first in hosts: site_host below is taken from the front.
    FetchLimits limits{
        settings.parallel, settings.per_second, settings.timeout, check_user_agent(), {url_host(site)}};
    if (settings.redirects) limits.hosts.push_back(url_host(old_site));
    // An empty host marks an address url_host could not read; the check ends here, before any
    // request.
    if (std::find(limits.hosts.begin(), limits.hosts.end(), "") != limits.hosts.end()) {
        check.error = "网站地址应以 http:// 或 https:// 开头：" + (url_host(site).empty() ? site : old_site);
        return check;
    }
    // Counted before robots.txt is applied, so with 10 planned and 2 disallowed a complete check
    // still shows 8 of 10.
    for (const PlannedPage& page : pages) ++check.kinds[static_cast<std::size_t>(page.kind)].planned;
    Fetcher fetcher(limits);
    // Done before the page requests, so that a crawl delay already holds for them.
    const RobotsRules robots = settings.polite ? polite_rules(site, fetcher, stop) : RobotsRules{};

    std::vector<FetchRequest> requests;
    // Maps a request's index to its page's, since skipped pages leave gaps: if page 1 of 0, 1, 2
    // is skipped, this holds 0, 2 and request 1 is page 2.
    std::vector<std::size_t> page_of;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const bool old_address = pages[i].kind == PageKind::redirect;
        // Redirect pages are asked at the old site's address, so the new site's rules are not
        // applied to them.
        if (!old_address && !robots.allows(pages[i].address)) {
            ++check.robots_skipped;
            continue;
        }
        requests.push_back({(old_address ? old_site : site) + pages[i].address});
        page_of.push_back(i);
    }
    std::set<std::string> planned_urls;
    for (const FetchRequest& request : requests) planned_urls.insert(request.url);

    std::map<std::size_t, WrongPage> wrong;  // by request, so in the plan's order
    std::map<std::string, std::uint32_t> resource_index;
    std::vector<Resource> resources;
    // For each request, the indexes into resources that its page refers to.
    std::vector<std::vector<std::uint32_t>> refs(requests.size());
    const std::string& site_host = limits.hosts.front();
    CheckProgress shown{0, static_cast<std::int64_t>(requests.size()), 0};
    const auto refer = [&](std::size_t request, const std::string& reference, bool picture) {
        if (has_template_code(reference)) return;
        const std::string url = resolved_url(requests[request].url, reference);
        // Pages of the plan are checked as pages, once.
        if (url.empty() || url_host(url) != site_host || planned_urls.contains(url)) return;
        // The size before the push is the new entry's index: with 5 resources stored, a new URL
        // gets 5. A known URL keeps its old index.
        const auto [it, added] =
            resource_index.try_emplace(url, static_cast<std::uint32_t>(resources.size()));
        if (added) resources.push_back({url, picture});
        refs[request].push_back(it->second);
    };
    const bool all_pages = fetcher.fetch_all(requests, stop, [&](std::size_t index, FetchAnswer answer) {
        const PlannedPage& page = pages[page_of[index]];
        const PageText text = is_html(answer) ? page_text(answer.body) : PageText{};
        ++check.kinds[static_cast<std::size_t>(page.kind)].checked;
        std::vector<PageProblem> problems =
            check_page(page, answer, text, requests[index].url, settings.slow);
        if (page.kind != PageKind::redirect && answer.status == 200) {
            for (const std::string& picture : text.pictures) refer(index, picture, true);
            for (const std::string& link : text.links) refer(index, link, false);
            // unique drops only neighbouring duplicates, hence the sort: 3, 1, 3 becomes 1, 3, and
            // a picture used twice on a page is reported once.
            std::sort(refs[index].begin(), refs[index].end());
            refs[index].erase(std::unique(refs[index].begin(), refs[index].end()), refs[index].end());
        }
        if (!problems.empty())
            wrong[index] = {page.kind, requests[index].url, page.item, std::move(problems)};
        ++shown.done;
        shown.wrong = static_cast<std::int64_t>(wrong.size());
        if (progress) progress(shown);
    });
    bool all_resources = false;
    if (all_pages) {
        std::vector<FetchRequest> asked;
        for (const Resource& resource : resources) asked.push_back({resource.url, true});
        check.resources = static_cast<std::int64_t>(asked.size());
        // The number of resources is known only now, so the total grows midway: 100 pages with 40
        // resources go from 100 to 140.
        shown.total += check.resources;
        all_resources = fetcher.fetch_all(asked, stop, [&](std::size_t index, FetchAnswer answer) {
            resources[index].status = answer.status;
            resources[index].error = std::move(answer.error);
            ++shown.done;
            if (progress) progress(shown);
        });
        // Some servers refuse HEAD (405, 501) for what GET serves: those are asked again with GET.
        std::vector<FetchRequest> again;
        // Maps a retry's index back to its resource. Retries overwrite the first answer and do not
        // advance the progress, which already counted them.
        std::vector<std::uint32_t> again_of;
        for (std::uint32_t index = 0; index < resources.size(); ++index)
            if (resources[index].status == 405 || resources[index].status == 501) {
                again.push_back({resources[index].url, false});
                again_of.push_back(index);
            }
        if (all_resources && !again.empty())
            all_resources = fetcher.fetch_all(again, stop, [&](std::size_t index, FetchAnswer answer) {
                resources[again_of[index]].status = answer.status;
                resources[again_of[index]].error = std::move(answer.error);
            });
    }
    for (std::size_t request = 0; request < refs.size(); ++request)
        for (std::uint32_t index : refs[request]) {
            if (!is_broken(resources[index])) continue;
            const PlannedPage& page = pages[page_of[request]];
            // try_emplace keeps the problems a page already has and makes an entry only for a page
            // that had none.
            const auto it =
                wrong.try_emplace(request, WrongPage{page.kind, requests[request].url, page.item, {}}).first;
            it->second.problems.push_back(broken(resources[index]));
        }
    for (auto& [request, page] : wrong) {
        // Counts the page once, however many problems it has.
        ++check.kinds[static_cast<std::size_t>(page.kind)].wrong;
        check.wrong.push_back(std::move(page));
    }
    check.finished = all_pages && all_resources;
    check.ended = current_time_text();
    check.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    return check;
}

}  // namespace dede::site_check
