/*
 * Runs batches of HTTP requests through libcurl's multi interface on the calling thread, and holds
 * the address helpers that fetch_all and the page checks use. fetch_all starts requests on a pool
 * of reusable handles as free slots and the rate allow, drives them with curl_multi_perform and
 * hands over each answer as its transfer ends. While a transfer runs, take_body and take_header
 * fill its slot, which curl passes them as the pointer given in set_up. The next permitted start
 * time is a member, so the spacing carries over from one batch to the next.
 */
#include "site_check/fetcher.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

#include "common/text.h"

namespace dede::site_check {

namespace {

using Clock = std::chrono::steady_clock;

struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using Url = std::unique_ptr<CURLU, UrlDeleter>;

// Copies the part and then releases it with curl_free, since curl allocated it. A missing part and
// a failed read both come back empty.
std::string url_part(CURLU* url, CURLUPart part, unsigned int flags = 0) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK || !text) return {};
    std::string out(text);
    curl_free(text);
    return out;
}

bool is_web_scheme(CURLU* url) {
    const std::string scheme = ascii_lower(url_part(url, CURLUPART_SCHEME));
    return scheme == "http" || scheme == "https";
}

// One slot of the pool: its handle stays, so its connection is kept.
struct Transfer {
    std::unique_ptr<CURL, EasyDeleter> easy;
    std::size_t index = 0;
    std::size_t largest_body = 0;
    FetchAnswer answer;
    bool busy = false;
};

// The full count is returned even when bytes are dropped, because curl takes a smaller one as a
// write error and ends the transfer. With largest_body 10, 8 bytes kept and 5 arriving, 2 are
// appended and 5 returned.
std::size_t take_body(char* data, std::size_t size, std::size_t count, void* slot) {
    auto* transfer = static_cast<Transfer*>(slot);
    const std::size_t bytes = size * count;
    std::string& body = transfer->answer.body;
    if (body.size() < transfer->largest_body)
        body.append(data, std::min(bytes, transfer->largest_body - body.size()));
    return bytes;
}

// curl calls this once per header line, and the line has no terminating null. A header that comes
// again overwrites the earlier value.
std::size_t take_header(char* data, std::size_t size, std::size_t count, void* slot) {
    auto* transfer = static_cast<Transfer*>(slot);
    const std::string_view line(data, size * count);
    // `name` must be lower case and include its colon, since only the line's side is lowered.
    // "Location: /a/" with its line end gives "/a/".
    const auto value = [&line](std::string_view name) -> std::optional<std::string> {
        if (line.size() <= name.size() || ascii_lower(line.substr(0, name.size())) != name)
            return std::nullopt;
        std::string_view rest = line.substr(name.size());
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
        while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n' || rest.back() == ' '))
            rest.remove_suffix(1);
        return std::string(rest);
    };
    if (auto location = value("location:")) transfer->answer.location = std::move(*location);
    if (auto type = value("content-type:")) transfer->answer.content_type = std::move(*type);
    return size * count;
}

// Sets what stays the same for all requests of a slot; fetch_all adds only the address and the
// method. Seconds become milliseconds here, so 2.5 gives 2500.
void set_up(Transfer& transfer, const FetchLimits& limits) {
    CURL* easy = transfer.easy.get();
    const auto timeout = static_cast<long>(limits.timeout * 1000);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeout);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeout);
    // Keeps curl from using signals for its timeouts, which would disturb a program with several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Without this curl would squash /../ and /./ and ask for a different path than the one given.
    curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect has to come back as the answer itself, because check_page compares its status and
    // target.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, limits.user_agent.c_str());
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &take_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &take_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    // Leads from a finished handle back to its slot in fetch_all.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
    transfer.largest_body = limits.largest_body;
}

}  // namespace

std::string url_host(const std::string& url) {
    const Url parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK ||
        !is_web_scheme(parsed.get()))
        return {};
    std::string host = ascii_lower(url_part(parsed.get(), CURLUPART_HOST));
    const std::string port = url_part(parsed.get(), CURLUPART_PORT, CURLU_NO_DEFAULT_PORT);
    return port.empty() || host.empty() ? host : host + ":" + port;
}

std::string resolved_url(const std::string& base, const std::string& reference) {
    const Url url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_URL, reference.c_str(), CURLU_ALLOW_SPACE) != CURLUE_OK ||
        !is_web_scheme(url.get()))
        return {};
    // The fragment is never sent to a server, so links that differ only in it become one address.
    curl_url_set(url.get(), CURLUPART_FRAGMENT, nullptr, 0);
    return url_part(url.get(), CURLUPART_URL);
}

Fetcher::Fetcher(FetchLimits limits) : limits_(std::move(limits)), next_start_(Clock::now()) {}

// After slow_to(2), slow_to(8) changes nothing, and zero or less is ignored. fetch_all works out
// its interval once at its start, so a call made during a batch counts from the next batch.
void Fetcher::slow_to(double per_second) {
    if (per_second > 0 && (limits_.per_second <= 0 || per_second < limits_.per_second))
        limits_.per_second = per_second;
}

// False means a stop or that curl could not be set up; some requests then never had their
// `answered` call.
bool Fetcher::fetch_all(const std::vector<FetchRequest>& requests, const std::atomic<bool>& stop,
                        const std::function<void(std::size_t index, FetchAnswer answer)>& answered) {
    const FetchLimits& limits = limits_;
    Clock::time_point& next_start = next_start_;
    const long parallel = std::max(1, limits.parallel);
    const std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    // Sized once and never resized, because curl keeps raw pointers to the slots.
    std::vector<Transfer> pool(static_cast<std::size_t>(parallel));
    for (Transfer& transfer : pool) {
        transfer.easy.reset(curl_easy_init());
        if (!transfer.easy) return false;
        set_up(transfer, limits);
    }
    if (!multi) return false;
    // The pool's size is the limit; these keep curl from opening more
    // connections than it has transfers, and from keeping more.
    curl_multi_setopt(multi.get(), CURLMOPT_MAX_TOTAL_CONNECTIONS, parallel);
    curl_multi_setopt(multi.get(), CURLMOPT_MAX_HOST_CONNECTIONS, parallel);
    curl_multi_setopt(multi.get(), CURLMOPT_MAXCONNECTS, parallel);
    // The gap between two starts: 4 a second gives 250 ms, and no limit gives zero.
    const auto interval = limits.per_second > 0 ? std::chrono::duration_cast<Clock::duration>(
                                                      std::chrono::duration<double>(1.0 / limits.per_second))
                                                : Clock::duration::zero();
    std::size_t next = 0;
    long in_flight = 0;
    // A handle must leave the multi handle before it is cleaned up, and `pool`, declared later, is
    // destroyed before `multi`.
    const auto end_all = [&] {
        for (Transfer& transfer : pool)
            if (transfer.busy) curl_multi_remove_handle(multi.get(), transfer.easy.get());
        return false;
    };
    while (next < requests.size() || in_flight > 0) {
        if (stop.load()) return end_all();
        while (in_flight < parallel && next < requests.size() && Clock::now() >= next_start) {
            const FetchRequest& request = requests[next];
            const std::string host = url_host(request.url);
            // The host must match an entry exactly, port included. A refused address is answered
            // at once and uses neither a slot nor a turn of the rate.
            if (std::find(limits.hosts.begin(), limits.hosts.end(), host) == limits.hosts.end()) {
                answered(next++, {0, "不是所查网站的地址，未访问"});
                continue;
            }
            // in_flight < parallel means at least one slot is free, so find_if cannot return
            // end().
            Transfer& transfer =
                *std::find_if(pool.begin(), pool.end(), [](const Transfer& t) { return !t.busy; });
            transfer.answer = {};
            transfer.index = next++;
            transfer.busy = true;
            CURL* easy = transfer.easy.get();
            curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
            // HTTPGET also switches NOBODY off, so a slot that served a HEAD can serve a GET next.
            if (request.head)
                curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
            else
                curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
            curl_multi_add_handle(multi.get(), easy);
            ++in_flight;
            // Counting from the later of plan and present prevents a burst after a pause: at 250
            // ms spacing, a start that comes 2 s late is followed by one 250 ms later, not by
            // eight at once.
            if (interval != Clock::duration::zero())
                next_start = std::max(next_start, Clock::now()) + interval;
        }
        int running = 0;
        curl_multi_perform(multi.get(), &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            Transfer* transfer = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&transfer));
            const CURLcode code = message->data.result;
            FetchAnswer answer = std::move(transfer->answer);
            if (code == CURLE_OK) {
                curl_easy_getinfo(message->easy_handle, CURLINFO_RESPONSE_CODE, &answer.status);
            } else {
                answer.status = 0;
                answer.error = curl_easy_strerror(code);
            }
            curl_off_t micros = 0;
            curl_easy_getinfo(message->easy_handle, CURLINFO_TOTAL_TIME_T, &micros);
            answer.seconds = static_cast<double>(micros) / 1e6;
            // `message` may no longer be valid once its handle is removed, so the result and the
            // time are read before this.
            curl_multi_remove_handle(multi.get(), message->easy_handle);
            transfer->busy = false;
            --in_flight;
            answered(transfer->index, std::move(answer));
        }
        if (next >= requests.size() && in_flight == 0) break;
        // Wakes on the sockets' activity, or when the next request may start.
        int wait_ms = 100;
        // Waits at most 100 ms, so a stop is noticed soon even while the sockets are quiet. A
        // start time already past gives a negative count, which becomes 0, and the loop goes round
        // without waiting.
        if (in_flight < parallel && next < requests.size()) {
            const auto until =
                std::chrono::duration_cast<std::chrono::milliseconds>(next_start - Clock::now());
            wait_ms = static_cast<int>(std::clamp<std::int64_t>(until.count(), 0, 100));
        }
        if (wait_ms > 0) curl_multi_poll(multi.get(), nullptr, 0, wait_ms, nullptr);
    }
    return true;
}

}  // namespace dede::site_check
