#pragma once
// The new addresses asked of a running NuvokCMS site: every address the
// plan leads to, each once, redirects not followed.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "site_urls/url_plan.h"

namespace dede::site_urls {

// A new address and what leads to it, for the person who looks into a page
// that does not answer: "内容 ID 12，旧网址 /a/news/12.html".
struct NewAddress {
    std::string path;
    std::string origin;
};

// Every distinct new address (root-relative, percent-encoded): the exact
// ones and each list page the categories' items fill, in order.
std::vector<NewAddress> new_addresses(const UrlPlan& plan);

struct FailedAddress {
    std::string address;
    std::string origin;  // the item or category and its old address
    long status = 0;     // 0: no answer
    std::string error;   // the transfer's words, when there was no answer
};

struct UrlCheck {
    std::int64_t checked = 0;
    std::vector<FailedAddress> failed;  // every answer but 200
    bool finished = false;              // false when a stop ended it midway
};

// Asks `base` ("http://127.0.0.1:8080") for each address; `done` is called
// after each with the count so far.
[[nodiscard]] UrlCheck check_addresses(const std::vector<NewAddress>& addresses, std::string_view base,
                                       const std::atomic<bool>& stop,
                                       const std::function<void(std::int64_t)>& done = {});

}  // namespace dede::site_urls
