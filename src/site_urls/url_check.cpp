/*
 * Turns a plan into the list of its new addresses and requests them one by one from a site with
 * libcurl. new_addresses pairs each address with a text that tells where it came from, and
 * check_addresses carries that text into the failures, so a bad page can be traced to its item or
 * category. The requests run in sequence on the calling thread, and a stop is noticed between two
 * of them, not during one.
 */
#include "site_urls/url_check.h"

#include <curl/curl.h>

#include <memory>
#include <set>

namespace dede::site_urls {

namespace {

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

// Returning the full size tells libcurl the data was taken; any other number would abort the
// transfer. Without a callback libcurl would write each page to standard output.
std::size_t discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

// Seconds a server may take for one address.
constexpr long kTimeout = 30;

}  // namespace

namespace {
std::string origin_of(const Redirect& redirect) {
    std::string what;
    switch (redirect.kind) {
        case UrlKind::content:
            what = "内容 ID ";
            break;
        // A list page carries its category's id, so both kinds share one label.
        case UrlKind::category:
        case UrlKind::list_page:
            what = "分类 ID ";
            break;
    }
    return what + std::to_string(redirect.id) + "，旧网址 " + redirect.old_path;
}
}  // namespace

std::vector<NewAddress> new_addresses(const UrlPlan& plan) {
    std::set<std::string> seen;
    std::vector<NewAddress> addresses;
    // insert reports true just the first time, so an address reached from several old ones keeps
    // the origin seen first. The set takes a copy, which leaves the string free to be moved
    // afterwards.
    const auto add = [&](std::string address, std::string origin) {
        if (seen.insert(address).second) addresses.push_back({std::move(address), std::move(origin)});
    };
    const auto add_redirect = [&](const Redirect& redirect) { add(redirect.new_path, origin_of(redirect)); };
    plan.each_redirect(add_redirect);
    plan.each_same(add_redirect);
    // A rule is spelled out page by page: new_before "/news/", new_after ".html" and 3 pages add
    // /news/1.html to /news/3.html.
    for (const ListRule& rule : plan.list_rules)
        for (std::int64_t page = 1; page <= rule.pages; ++page) {
            const std::string number = std::to_string(page);
            add(rule.new_before + number + rule.new_after, "分类 ID " + std::to_string(rule.category) +
                                                               " 的第 " + number + " 页，旧网址 " +
                                                               rule.old_before + number + rule.old_after);
        }
    return addresses;
}

UrlCheck check_addresses(const std::vector<NewAddress>& addresses, std::string_view base,
                         const std::atomic<bool>& stop, const std::function<void(std::int64_t)>& done) {
    UrlCheck check;
    std::string site(base);
    while (site.ends_with('/')) site.pop_back();
    // One handle for every request, so that the connection is kept.
    const std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        for (const NewAddress& address : addresses)
            check.failed.push_back({address.path, address.origin, 0, "libcurl"});
        return check;
    }
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &discard);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, kTimeout);
    // Keeps libcurl from using signals for its timeouts, which is unsuitable in a program with
    // threads.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    // Sends the path as planned; libcurl would otherwise resolve "/./" and "/../" before asking.
    curl_easy_setopt(curl.get(), CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    for (const NewAddress& address : addresses) {
        if (stop.load()) return check;
        const std::string url = site + address.path;
        curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
        const CURLcode code = curl_easy_perform(curl.get());
        // Stays 0 when the transfer failed, even if a status line had already arrived before a
        // timeout.
        long status = 0;
        if (code == CURLE_OK) curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
        // A 301 or 302 counts as a failure too, since libcurl does not follow redirects unless
        // told to.
        if (status != 200)
            check.failed.push_back({address.path, address.origin, status,
                                    code == CURLE_OK ? std::string() : curl_easy_strerror(code)});
        if (done) done(++check.checked);
    }
    check.finished = true;
    return check;
}

}  // namespace dede::site_urls
