#include "site_urls/url_check.h"

#include <curl/curl.h>

#include <memory>
#include <set>

namespace dede::site_urls {

namespace {

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

std::size_t discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

// Seconds a server may take for one address.
constexpr long kTimeout = 30;

}  // namespace

std::vector<std::string> new_addresses(const UrlPlan& plan) {
    std::set<std::string> seen;
    std::vector<std::string> addresses;
    const auto add = [&](std::string address) {
        if (seen.insert(address).second) addresses.push_back(std::move(address));
    };
    for (const auto* redirects : {&plan.redirects, &plan.same})
        for (const Redirect& redirect : *redirects) add(redirect.new_path);
    for (const ListRule& rule : plan.list_rules)
        for (std::int64_t page = 1; page <= rule.pages; ++page)
            add(rule.new_before + std::to_string(page) + rule.new_after);
    return addresses;
}

UrlCheck check_addresses(const std::vector<std::string>& addresses, std::string_view base,
                         const std::atomic<bool>& stop, const std::function<void(std::int64_t)>& done) {
    UrlCheck check;
    std::string site(base);
    while (site.ends_with('/')) site.pop_back();
    // One handle for every request, so that the connection is kept.
    const std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        for (const std::string& address : addresses) check.failed.push_back({address, 0, "libcurl"});
        return check;
    }
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &discard);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, kTimeout);
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    for (const std::string& address : addresses) {
        if (stop.load()) return check;
        const std::string url = site + address;
        curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
        const CURLcode code = curl_easy_perform(curl.get());
        long status = 0;
        if (code == CURLE_OK) curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
        if (status != 200)
            check.failed.push_back(
                {address, status, code == CURLE_OK ? std::string() : curl_easy_strerror(code)});
        if (done) done(++check.checked);
    }
    check.finished = true;
    return check;
}

}  // namespace dede::site_urls
