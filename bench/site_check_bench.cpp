// The check of a site of 10,000 item pages (with their list, a picture and
// the navigation's links on every page) against a local nginx, at the
// default 4 requests at a time; beside it a reference that does the same
// requests with libcurl's multi interface and parses each page with gumbo,
// nothing else (the counter ratio: the check's time over the reference's).
// DEDE_BENCH_PAGES sets another size.

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <gumbo.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "site_check/page_plan.h"
#include "site_check/page_text.h"
#include "site_check/site_check.h"
#include "support/web_server.h"

namespace {

namespace fs = std::filesystem;
using namespace dede::site_check;
using namespace dede::site_profile;
using dede::testing::WebServer;

// atoi turns text that does not begin with a number into 0, which gives a site without item pages.
int page_count() {
    const char* size = std::getenv("DEDE_BENCH_PAGES");
    return size ? std::atoi(size) : 10'000;
}

std::string title_of(int id) { return "公司新闻第" + std::to_string(id) + "条"; }
// The id makes each body different, and the 600 letters give it bulk. write_site calls this once
// for the item's row and once for its file, so the same id must always give the same text.
std::string body_of(int id) {
    return "<p>第" + std::to_string(id) + "条新闻的正文：全体员工春节放假七天，" + std::string(600, 'x') +
           "</p>";
}

// A NuvokCMS-like page: head, navigation of 20 links, the item, a picture.
std::string page(const std::string& title, const std::string& body) {
    std::string nav;
    // The range 1 to 20 is repeated in write_site, which makes a folder for each link, and in the
    // benchmark, which sends each one a HEAD. Change all three together.
    for (int k = 1; k <= 20; ++k)
        nav += "<a href=\"/nav" + std::to_string(k) + "/\">栏目" + std::to_string(k) + "</a> ";
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
           "</title></head><body><nav>" + nav + "</nav><img src=\"/uploads/logo.png\"><h1>" + title +
           "</h1><div>" + body + "</div><footer>版权所有</footer></body></html>";
}

// Folders that already exist are left as they are. The stream is a temporary, so the file is
// flushed and closed when the statement ends, before the server is asked for it.
void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Builds the same site twice, as files under www and as the rows from which the pages are planned.
// Titles, bodies and ids must agree between the two, since a wrong page ends the benchmark with an
// error.
SiteRows write_site(const fs::path& www, int pages) {
    SiteRows rows;
    rows.categories = {{1, 0, "新闻", "1", "news", false, "newslist.html", "news.html"}};
    std::string list;
    for (int id = 1; id <= pages; ++id) {
        // The row holds only the start of the body, cut by text_start, while the file below gets
        // the whole of it.
        rows.items.push_back(
            {"articles", id, id, "1", "", title_of(id), text_start(body_of(id), kBodyStartCharacters)});
        write(www / "news" / (std::to_string(id) + ".html"), page(title_of(id), body_of(id)));
        // Only the first 15 items are linked, so the list pages keep the same size however many
        // items the site has.
        if (id <= 15) list += "<a href=\"/news/" + std::to_string(id) + ".html\">" + title_of(id) + "</a>";
    }
    // All four pages carry the same list; the second list page does not go on to items 16 and up.
    for (const char* file : {"index.html", "news/index.html", "news/list_1_2.html", "search/index.html"})
        write(www / file, page("列表", list));
    for (int k = 1; k <= 20; ++k) write(www / ("nav" + std::to_string(k)) / "index.html", page("栏目", ""));
    write(www / "uploads/logo.png", "png");
    return rows;
}

double seconds_of(const auto& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// libcurl may hand over one body in several pieces, so each is appended. Returning anything but
// the full byte count would make libcurl abort the transfer.
std::size_t keep(char* data, std::size_t size, std::size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

// The same GETs (and HEADs) four at a time, each page parsed once.
void reference(const std::vector<std::string>& urls, const std::vector<std::string>& heads) {
    CURLM* multi = curl_multi_init();
    curl_multi_setopt(multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, 4L);
    // One request at a time runs in a slot. Its handle and its string's buffer are used again for
    // the next request instead of being made anew.
    struct Slot {
        CURL* easy = curl_easy_init();
        std::string body;
    };
    // The vector must not grow after this: the free list, the write callback and the handles'
    // private data all hold pointers into it.
    std::vector<Slot> slots(4);
    std::vector<Slot*> free;
    for (Slot& slot : slots) free.push_back(&slot);
    std::size_t next = 0, total = urls.size() + heads.size();
    int running = 1;
    // Ends when every request has been handed out and all four slots are back, so no transfer is
    // still running at the cleanup.
    while (next < total || free.size() < slots.size()) {
        while (!free.empty() && next < total) {
            Slot* slot = free.back();
            free.pop_back();
            slot->body.clear();
            // One counter runs through both lists, pages first. With 3 urls, next = 3 is heads[0]
            // and next = 4 is heads[1].
            const bool head = next >= urls.size();
            // libcurl keeps its own copy of the URL, whereas the body passed below is only pointed
            // to and must outlive the transfer.
            curl_easy_setopt(slot->easy, CURLOPT_URL,
                             (head ? heads[next - urls.size()] : urls[next]).c_str());
            // Set for each request because the handle is reused: the same slot serves GETs first
            // and HEADs near the end.
            curl_easy_setopt(slot->easy, CURLOPT_NOBODY, head ? 1L : 0L);
            curl_easy_setopt(slot->easy, CURLOPT_WRITEFUNCTION, &keep);
            curl_easy_setopt(slot->easy, CURLOPT_WRITEDATA, &slot->body);
            curl_easy_setopt(slot->easy, CURLOPT_PRIVATE, slot);
            curl_multi_add_handle(multi, slot->easy);
            ++next;
        }
        // Moves all transfers on as far as they go without waiting; the finished ones are
        // collected below.
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            Slot* slot = nullptr;
            // The slot is read out first, because the message may no longer be used once its
            // handle is removed from the multi handle.
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&slot));
            curl_multi_remove_handle(multi, slot->easy);
            // A HEAD leaves the body empty, so nothing is parsed for it. The tree is destroyed at
            // once, as it points into the body that the slot's next request clears.
            if (!slot->body.empty())
                gumbo_destroy_output(
                    &kGumboDefaultOptions,
                    gumbo_parse_with_options(&kGumboDefaultOptions, slot->body.data(), slot->body.size()));
            free.push_back(slot);
        }
        // Waits for network activity, at most 100 ms, only when no request can be started now.
        // With a slot free and requests left, the loop goes straight back to fill it.
        if (free.empty() || next >= total) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    for (Slot& slot : slots) curl_easy_cleanup(slot.easy);
    curl_multi_cleanup(multi);
}

void BM_CheckSiteBesideReference(benchmark::State& state) {
    WebServer server(WebServer::NginxLines{});
    const SiteRows rows = write_site(server.www(), page_count());
    const std::vector<PlannedPage> pages = plan_pages(rows, {UrlsProfile{}});
    std::vector<std::string> urls, heads;
    for (const PlannedPage& planned : pages) urls.push_back(server.base() + planned.address);
    // Together with the 20 navigation addresses below this makes 21 HEADs, whatever the number of
    // pages.
    heads.push_back(server.base() + "/uploads/logo.png");
    for (int k = 1; k <= 20; ++k) heads.push_back(server.base() + "/nav" + std::to_string(k) + "/");
    CheckSettings settings;
    settings.site = server.base();
    // Stays false throughout, so no check is cut short.
    const std::atomic<bool> stop{false};
    double check_seconds = 0, reference_seconds = 0;
    std::string wrong;
    for (auto _ : state) {
        check_seconds += seconds_of([&] {
            // Both sides run in the same round against the same server and files, the check first.
            const SiteCheck check = check_pages(pages, settings, stop);
            // Keeps the first problem of the first wrong page as the error text. Each round
            // overwrites it, so the last round decides.
            wrong = check.wrong.empty()
                        ? std::string()
                        : check.wrong.front().address + " " + check.wrong.front().problems.front().detail;
        });
        reference_seconds += seconds_of([&] { reference(urls, heads); });
    }
    // A clean site: a wrong page is a fault of the benchmark's site.
    if (!wrong.empty()) state.SkipWithError(wrong.c_str());
    const auto rounds = static_cast<double>(state.iterations());
    state.counters["pages"] = static_cast<double>(pages.size());
    state.counters["check_s"] = check_seconds / rounds;
    state.counters["reference_s"] = reference_seconds / rounds;
    // Taken from the sums, so the number of rounds cancels out: 6 s beside 4 s gives 1.5.
    state.counters["ratio"] = check_seconds / reference_seconds;
}
BENCHMARK(BM_CheckSiteBesideReference)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
