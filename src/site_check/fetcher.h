#pragma once
// Asks a web site for many addresses as a good guest: a few requests at a
// time, at most so many a second, each with its own time limit, GET or HEAD
// only, no cookies kept, redirects reported and never followed, and nothing
// asked of a host outside the few it is given.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace dede::site_check {

struct FetchLimits {
    int parallel = 4;                    // requests in flight at once
    double per_second = 0;               // requests started a second; 0: no limit
    double timeout = 30;                 // seconds for one request, connection included
    std::string user_agent;              // names the program
    std::vector<std::string> hosts;      // "host" or "host:port", lower case: the only ones asked
    std::size_t largest_body = 8 << 20;  // bytes of a body kept; the rest is read and dropped
};

struct FetchRequest {
    std::string url;  // absolute
    bool head = false;
};

struct FetchAnswer {
    long status = 0;             // 0: no answer
    std::string error{};         // why there was no answer
    std::string location{};      // a redirect's target, as the server wrote it
    std::string content_type{};  // as the server wrote it
    std::string body{};          // empty for HEAD
    double seconds = 0;          // from start to last byte
};

// The host of an absolute http(s) address as FetchLimits::hosts names it
// ("example.com", "127.0.0.1:8080"); empty when it has none.
std::string url_host(const std::string& url);
// `reference` (as a page writes it) made absolute against `base`; empty when
// it is no http(s) address (mailto:, javascript:, data: ...).
std::string resolved_url(const std::string& base, const std::string& reference);

// One guest of a site for the whole of a check: the rate holds across every
// batch of requests it is given.
class Fetcher {
public:
    explicit Fetcher(FetchLimits limits);

    // At most `per_second` requests a second from now on (a slower rate only).
    void slow_to(double per_second);

    // Fetches each request; `answered` is called on the calling thread as
    // each one ends, in any order, with its index. A stop ends the transfers
    // in flight without their answers; then false.
    bool fetch_all(const std::vector<FetchRequest>& requests, const std::atomic<bool>& stop,
                   const std::function<void(std::size_t index, FetchAnswer answer)>& answered);

private:
    FetchLimits limits_;
    std::chrono::steady_clock::time_point next_start_;
};

}  // namespace dede::site_check
