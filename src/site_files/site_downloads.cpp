/*
 * Fetches files over HTTP with libcurl's multi interface, all on the thread that calls download().
 * Addresses that need no request are settled first, and a Transfer is queued for each of the
 * others. The loop then moves Transfers from waiting to running, drives them, and passes each
 * finished one to finish(), which either fills in the result or returns a new Transfer for the
 * next redirect hop or old address. A Transfer's index ties it to its slot in the results, so
 * files may end in any order. write_body() runs inside libcurl and reports through flags in the
 * Transfer that finish() reads afterwards.
 */
#include "site_files/site_downloads.h"

#include <curl/curl.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>

#include "common/safe_file.h"

namespace dede::site_files {

namespace fs = std::filesystem;

namespace {
// libcurl wants its global set-up once per process, before any handle.
void ensure_curl_ready() {
    struct CurlGlobal {
        CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
        ~CurlGlobal() { curl_global_cleanup(); }
    };
    // A function-local static is initialised exactly once even when several threads arrive
    // together; its clean-up runs at process exit.
    static const CurlGlobal ready;
}

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
using CurlEasy = std::unique_ptr<CURL, EasyDeleter>;
using CurlMulti = std::unique_ptr<CURLM, MultiDeleter>;

// Bytes that may not stand in a URL as they are (blanks, controls,
// non-ASCII) are percent-encoded; "%" and everything else stays.
std::string url_safe(std::string_view address) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : address) {
        // Without the unsigned cast, a byte above 0x7F could be negative where char is signed, and
        // the shift below would give a wrong index into kHex.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' ||
            c == '`' || c == '{' || c == '|' || c == '}') {
            // The high half of the byte comes first: a blank (0x20) gives "%20", the byte 0xC3
            // gives "%C3". As "%" itself is not in the list above, an escape already in the
            // address is not encoded twice.
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

// One request for one file; a redirect hop or another old address gets a fresh Transfer with the
// same index. libcurl holds raw pointers to the object while it runs, so it lives on the heap and
// only its unique_ptr is moved.
struct Transfer {
    std::size_t index = 0;  // of the address and its result
    fs::path target_path;
    std::string url;
    std::deque<std::string> next_urls;  // asked in turn when this one does not have the file
    std::string tried;                  // what the addresses asked before answered
    int redirects = 0;
    std::unique_ptr<TempFile> file;
    // Declared after file, so it is destroyed first: the handle is gone before the file its
    // callback writes to.
    CurlEasy easy;
    std::int64_t received = 0;
    std::int64_t max_bytes = 0;
    bool over_cap = false;
    bool write_failed = false;
    // Starts zeroed, so an empty first byte means that libcurl had nothing to add to the general
    // error text.
    char error[CURL_ERROR_SIZE] = {};
};

// libcurl calls this for each piece of the body, with the Transfer set as CURLOPT_WRITEDATA.
// Returning fewer bytes than were given makes libcurl end the transfer with a write error, so the
// flags keep the real reason for finish().
std::size_t write_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    transfer->received += static_cast<std::int64_t>(bytes);
    // The piece is counted before it is written, so nothing beyond the cap reaches the file. With
    // a cap of 100, 90 bytes plus a piece of 20 makes 110 and ends the transfer; exactly 100 bytes
    // pass.
    if (transfer->received > transfer->max_bytes) {
        transfer->over_cap = true;
        return 0;  // ends the transfer
    }
    if (!transfer->file->write({data, bytes})) {
        transfer->write_failed = true;
        return 0;
    }
    return bytes;
}

// A named empty list lets the conditional in download() pick between two existing vectors without
// copying either.
const std::vector<std::string> kNoOrigins;

std::string cap_text(std::int64_t max_bytes) { return "超过 " + std::to_string(max_bytes) + " 字节的上限"; }
}  // namespace

SiteDownloads::SiteDownloads(OldAddresses old_addresses, const fs::path& nuvok_root, DownloadLimits limits,
                             std::string& error)
    : old_addresses_(std::move(old_addresses)), limits_(limits) {
    // error is written only on failure, so the caller should pass it in empty and check it before
    // calling download().
    std::error_code code;
    nuvok_root_.emplace(nuvok_root, code);
    if (code) error = "NUVOKCMS网站根目录 " + nuvok_root.string() + " 无法使用：" + code.message();
    // With 0 the loop in download() could start nothing while files were waiting, and would never
    // end.
    if (limits_.parallel < 1) limits_.parallel = 1;
}

std::vector<FileResult> SiteDownloads::download(const std::vector<std::string>& addresses,
                                                const std::atomic<bool>* stop,
                                                const std::vector<std::vector<std::string>>& origins) {
    ensure_curl_ready();
    std::vector<FileResult> results(addresses.size());
    std::deque<std::unique_ptr<Transfer>> waiting;
    // Each address gets its own result here or a Transfer that will fill it in later; relative is
    // already set for the latter, so fail() and finish() leave it alone.
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        FileResult& result = results[i];
        const auto path = relative_site_path(addresses[i]);
        if (const auto* problem = std::get_if<PathProblem>(&path)) {
            result = {problem->refused ? FileOutcome::refused : FileOutcome::failed, {}, problem->text};
            continue;
        }
        result.relative = std::get<fs::path>(path);
        const auto place = nuvok_root_->place_for(result.relative);
        if (const auto* problem = std::get_if<PathProblem>(&place)) {
            result.outcome = problem->refused ? FileOutcome::refused : FileOutcome::failed;
            result.detail = problem->text;
            continue;
        }
        std::error_code error;
        // symlink_status does not follow a link, so even a link whose target is gone counts as
        // there. The contents are not compared, unlike in SiteFileCopy::copy().
        if (fs::exists(fs::symlink_status(std::get<fs::path>(place), error))) {
            result.outcome = FileOutcome::already_there;
            continue;
        }
        // A fragment is not part of what a server is asked for: "/uploads/a.jpg#top" becomes
        // "/uploads/a.jpg". Without "#", find() gives npos and the whole address is kept.
        const std::string address = addresses[i].substr(0, addresses[i].find('#'));
        // origins may be shorter than addresses, or empty as by default; the index check covers
        // that.
        std::vector<std::string> urls =
            old_addresses_.download_urls(url_safe(address), i < origins.size() ? origins[i] : kNoOrigins);
        if (urls.empty()) {
            result.outcome = FileOutcome::missing;
            result.detail = "不在织梦网站根目录下，也没有可下载的旧网址";
            continue;
        }
        auto transfer = std::make_unique<Transfer>();
        transfer->index = i;
        transfer->target_path = std::get<fs::path>(place);
        transfer->url = urls.front();
        transfer->next_urls.assign(urls.begin() + 1, urls.end());
        transfer->max_bytes = limits_.max_bytes;
        waiting.push_back(std::move(transfer));
    }

    // Declared before running, so the easy handles in running are destroyed before the multi
    // handle.
    const CurlMulti multi(curl_multi_init());
    std::vector<std::unique_ptr<Transfer>> running;

    const auto fail = [&](const Transfer& transfer, std::string detail, int status) {
        FileResult& result = results[transfer.index];
        result.outcome = FileOutcome::failed;
        result.detail = std::move(detail);
        result.http_status = status;
    };
    // Takes over the Transfer: it ends up in running, or, when its temporary file cannot be made,
    // is recorded as failed and destroyed without any request.
    const auto start = [&](std::unique_ptr<Transfer> transfer) {
        transfer->file = std::make_unique<TempFile>(transfer->target_path);
        transfer->received = 0;
        if (!transfer->file->ok()) return fail(*transfer, transfer->file->error(), 0);
        transfer->easy.reset(curl_easy_init());
        CURL* easy = transfer->easy.get();
        curl_easy_setopt(easy, CURLOPT_URL, transfer->url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        // Redirects are followed by hand, only while they stay on the old hosts.
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        // Keeps libcurl from using signals for its timeouts, which would disturb a program with
        // several threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        // curl_easy_setopt is variadic and converts nothing, so the casts must give exactly the
        // type that each option reads: long here, curl_off_t for the size.
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits_.connect_timeout.count()));
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(limits_.transfer_timeout.count()));
        // Stops a file whose declared size is too large before its body comes; the count in
        // write_body() covers a body sent without a size.
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits_.max_bytes));
        curl_easy_setopt(easy, CURLOPT_USERAGENT, "dede2nuvok");
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, write_body);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->error);
        curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
        curl_multi_add_handle(multi.get(), easy);
        running.push_back(std::move(transfer));
    };
    // An address that did not give the file: the next old address is asked,
    // or, after the last, the file failed with what each address answered.
    const auto fail_or_next = [&](Transfer& transfer, std::string detail,
                                  int status) -> std::unique_ptr<Transfer> {
        // Reasons pile up in tried. If a first address answers 404 and a second 500, the final
        // detail reads "URL1: HTTP 404; URL2: HTTP 500", while a file with a single address gets
        // just "HTTP 404".
        if (transfer.next_urls.empty()) {
            fail(transfer,
                 transfer.tried.empty() ? std::move(detail) : transfer.tried + transfer.url + ": " + detail,
                 status);
            return nullptr;
        }
        // redirects starts at 0 again, so every old address has its own allowance of hops.
        auto next = std::make_unique<Transfer>();
        next->index = transfer.index;
        next->target_path = transfer.target_path;
        next->url = std::move(transfer.next_urls.front());
        transfer.next_urls.pop_front();
        next->next_urls = std::move(transfer.next_urls);
        next->tried = transfer.tried + transfer.url + ": " + detail + "; ";
        next->max_bytes = transfer.max_bytes;
        return next;
    };
    // What a finished transfer leaves: a file, a failure, or the next hop of a redirect.
    const auto finish = [&](Transfer& transfer, CURLcode code) -> std::unique_ptr<Transfer> {
        // Stays 0 when no response came, for example after a failed connection.
        long status = 0;
        curl_easy_getinfo(transfer.easy.get(), CURLINFO_RESPONSE_CODE, &status);
        const int http = static_cast<int>(status);
        // The flags must be tested before the general error code: stopping in write_body() also
        // gives a code other than CURLE_OK, and would otherwise send a file that is too large, or
        // a disk that cannot be written, on to the next address.
        if (transfer.over_cap || code == CURLE_FILESIZE_EXCEEDED) {
            fail(transfer, cap_text(limits_.max_bytes), http);
        } else if (transfer.write_failed) {
            fail(transfer, transfer.file->error(), http);
        } else if (code != CURLE_OK) {
            return fail_or_next(
                transfer,
                std::string(curl_easy_strerror(code)) + (transfer.error[0] ? ": " : "") + transfer.error,
                http);
        } else if (http >= 300 && http < 400) {
            char* location = nullptr;
            // With automatic following off, libcurl gives here the absolute address it would have
            // gone to, which is the form is_old_host() needs. The string belongs to the easy
            // handle, so next->url takes a copy.
            curl_easy_getinfo(transfer.easy.get(), CURLINFO_REDIRECT_URL, &location);
            if (!location) {
                fail(transfer, "HTTP " + std::to_string(http) + " without a new address", http);
            } else if (!old_addresses_.is_old_host(location)) {
                fail(transfer, "HTTP " + std::to_string(http) + "：转向其他网站，已拒绝：" + location, http);
            } else if (transfer.redirects >= limits_.max_redirects) {
                fail(transfer, "HTTP " + std::to_string(http) + ": too many redirects", http);
            } else {
                auto next = std::make_unique<Transfer>();
                next->index = transfer.index;
                next->target_path = transfer.target_path;
                next->url = location;
                next->redirects = transfer.redirects + 1;
                next->max_bytes = transfer.max_bytes;
                // The remaining addresses and earlier answers travel with the hop, so a redirect
                // that ends in a 404 can still fall back to another old address.
                next->next_urls = std::move(transfer.next_urls);
                next->tried = std::move(transfer.tried);
                return next;
            }
        } else if (http < 200 || http >= 300) {
            return fail_or_next(transfer, "HTTP " + std::to_string(http), http);
        } else if (!transfer.file->commit()) {
            fail(transfer, transfer.file->error(), http);
        } else {
            FileResult& result = results[transfer.index];
            result.outcome = FileOutcome::downloaded;
            result.http_status = http;
        }
        return nullptr;
    };

    const auto stopped = [&] { return stop && stop->load(); };
    // Both lists count: finish() can refill waiting after the last running transfer has ended.
    while (!waiting.empty() || !running.empty()) {
        while (!stopped() && !waiting.empty() && static_cast<int>(running.size()) < limits_.parallel) {
            start(std::move(waiting.front()));
            waiting.pop_front();
        }
        if (stopped()) break;
        int still_running = 0;
        curl_multi_perform(multi.get(), &still_running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            // The message is no longer valid once its handle is removed, so the handle and code
            // are taken out first.
            CURL* easy = message->easy_handle;
            const CURLcode code = message->data.result;
            curl_multi_remove_handle(multi.get(), easy);
            const auto it = std::find_if(running.begin(), running.end(),
                                         [&](const auto& transfer) { return transfer->easy.get() == easy; });
            // done keeps the Transfer and its handle alive while finish() reads from them.
            std::unique_ptr<Transfer> done = std::move(*it);
            running.erase(it);
            // A follow-up goes to the front, so a file already begun is settled before new ones
            // start.
            if (auto next = finish(*done, code)) waiting.push_front(std::move(next));
        }
        // Waits for network activity, but at most 100 ms, so a stop request is noticed soon even
        // when the servers are silent.
        if (!running.empty()) curl_multi_poll(multi.get(), nullptr, 0, 100, nullptr);
    }
    // Stopped: what was under way is dropped with its temporary file.
    for (auto& transfer : running) {
        // A handle must leave the multi handle before it is cleaned up, which happens when running
        // is destroyed.
        curl_multi_remove_handle(multi.get(), transfer->easy.get());
        fail(*transfer, "已停止", 0);
    }
    for (auto& transfer : waiting) fail(*transfer, "已停止", 0);
    return results;
}

}  // namespace dede::site_files
