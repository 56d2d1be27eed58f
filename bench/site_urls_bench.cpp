// Old addresses of a large site: 100,000 items in 100 categories whose
// addresses all change, planned and written into the four redirect files.
// And what a large map costs nginx: the answer time to old addresses with
// a map of 200,000 entries beside one of 10 entries, both servers asked in
// turn in the same run (the counter x_small: the large map's time per
// answer over the small one's).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "site_urls/redirect_files.h"
#include "site_urls/url_plan.h"
#include "support/web_server.h"

namespace {

namespace fs = std::filesystem;
using namespace dede::site_urls;
using dede::testing::WebServer;
using dede::testing::WebServerKind;

constexpr std::int64_t kItems = 100'000;
// Must divide kItems evenly: plan_site gives every category kItems / kCategories = 1,000 items as
// its count.
constexpr std::int64_t kCategories = 100;
constexpr std::int64_t kJan6 = 1704502800;
constexpr std::size_t kLargeMap = 200'000;
// Also names the map's folder, so it must differ from kLargeMap or the second map would overwrite
// the first.
constexpr std::size_t kSmallMap = 10;
constexpr int kRequests = 500;

double seconds_of(const auto& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A scratch folder for one benchmark, emptied at the start and removed at the end. The process id
// in its name keeps two runs at the same time apart.
struct Folder {
    fs::path path = fs::temp_directory_path() / ("dede_urls_bench_" + std::to_string(::getpid()));
    Folder() {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Folder() { fs::remove_all(path); }
};

// Every item's addresses change: numbered by id under the category's code.
UrlPlan plan_site() {
    UrlPlanner planner({"/{scode}/{id}.html", "/{sort}/", "/{sort}/p{page}.html", "https://www.example.com"},
                       {"", 8});
    std::vector<DedeCategory> categories;
    for (std::int64_t id = 1; id <= kCategories; ++id) {
        DedeCategory category;
        category.id = id;
        category.typedir = "{cmspath}/a/c" + std::to_string(id);
        categories.push_back(category);
    }
    for (std::int64_t id = 1; id <= kItems; ++id) {
        // The remainder is an index, not a category id: item 1 gets index 1, which is category 2,
        // and item 100 gets index 0, which is category 1. Each category receives exactly 1,000
        // items.
        const DedeCategory& category = categories[static_cast<std::size_t>(id % kCategories)];
        const std::string code = std::to_string(category.id);
        // Every tenth item also carries a text of its own, such as "p10" for item 10; for the
        // others it is empty. The category's code here must match the one given to add_category
        // below.
        planner.add_item(
            {id, category.id, kJan6 + id * 60, id % 10 == 0 ? "p" + std::to_string(id) : "", 0, 0, 0},
            category, {code, "c" + code}, {id, code, ""});
    }
    for (const DedeCategory& category : categories)
        planner.add_category(category, {std::to_string(category.id), "c" + std::to_string(category.id)},
                             kItems / kCategories);
    return planner.finish();
}

void BM_PlanAndWriteRedirects(benchmark::State& state) {
    const Folder folder;
    double plan_seconds = 0, write_seconds = 0;
    std::size_t redirects = 0;
    for (auto _ : state) {
        UrlPlan plan;
        // The plan is declared outside the lambda so that the write timed next can use it;
        // planning and writing are thus measured apart.
        plan_seconds += seconds_of([&] { plan = plan_site(); });
        std::string error;
        write_seconds += seconds_of([&] {
            // Each round writes into the same folder, so from the second round on the files of the
            // round before are already there.
            if (!write_redirect_files(plan, "https://www.example.com", folder.path, error))
                state.SkipWithError(error.c_str());
        });
        // Every round plans the same input, so the last round's count stands for all of them.
        redirects = static_cast<std::size_t>(plan.redirect_count);
    }
    const auto rounds = static_cast<double>(state.iterations());
    state.counters["plan_ms"] = plan_seconds / rounds * 1000;
    state.counters["write_ms"] = write_seconds / rounds * 1000;
    state.counters["redirects"] = static_cast<double>(redirects);
}

// A plan of `entries` exact redirects, /a/N.html -> /b/N.html.
UrlPlan plan_of(std::size_t entries) {
    std::vector<Redirect> redirects;
    for (std::size_t k = 0; k < entries; ++k)
        redirects.push_back({"/a/" + std::to_string(k) + ".html", "/b/" + std::to_string(k) + ".html",
                             UrlKind::content, static_cast<std::int64_t>(k)});
    return UrlPlan::of(redirects);
}

// Each size gets a subfolder of its own, such as "200000" and "10", because the redirect files
// have the same names for every plan. An empty path is returned when writing fails.
fs::path nginx_map(const fs::path& folder, std::size_t entries) {
    const fs::path place = folder / std::to_string(entries);
    fs::create_directories(place);
    std::string error;
    if (!write_redirect_files(plan_of(entries), "", place, error)) return {};
    return place / kNginxRedirectsFile;
}

// Asks for old addresses spread over the map; false when one is not redirected.
bool ask(const WebServer& server, std::size_t entries) {
    // Steps of 7919 scatter the requests without chance, so each round asks the same. In the large
    // map k = 1 asks for entry 7919 and k = 26 for 205894 % 200000 = 5894; as 7919 shares no
    // factor with 200,000, all 500 are different. In the small map the steps go 0, 9, 8 and so on,
    // through all ten entries 50 times.
    for (int k = 0; k < kRequests; ++k)
        if (server.get("/a/" + std::to_string(static_cast<std::size_t>(k) * 7919 % entries) + ".html")
                .status != 301)
            return false;
    return true;
}

void BM_NginxLargeMapBesideSmallMap(benchmark::State& state) {
    // Declared before the servers, so it is destroyed after them and their map files stay in place
    // while they exist.
    const Folder folder;
    const fs::path large_file = nginx_map(folder.path, kLargeMap);
    const fs::path small_file = nginx_map(folder.path, kSmallMap);
    // Both servers are set up before the loop, which keeps their start out of the measured times.
    const WebServer large(WebServerKind::nginx, large_file);
    const WebServer small(WebServerKind::nginx, small_file);
    double large_seconds = 0, small_seconds = 0;
    for (auto _ : state) {
        // Small and large take turns within each round, so a change in the machine's load falls on
        // both.
        small_seconds += seconds_of([&] {
            if (!ask(small, kSmallMap)) state.SkipWithError("the small map did not redirect");
        });
        large_seconds += seconds_of([&] {
            if (!ask(large, kLargeMap)) state.SkipWithError("the large map did not redirect");
        });
    }
    // Answers per server: 4 rounds of 500 requests make 2,000, so 0.5 s in all would be 250
    // microseconds an answer.
    const double answers = static_cast<double>(state.iterations()) * kRequests;
    state.counters["large_us"] = large_seconds / answers * 1e6;
    state.counters["small_us"] = small_seconds / answers * 1e6;
    // Both servers answer the same number of requests, so the ratio of the sums is the ratio per
    // answer; near 1 means the large map costs little.
    state.counters["x_small"] = large_seconds / small_seconds;
}

BENCHMARK(BM_PlanAndWriteRedirects)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NginxLargeMapBesideSmallMap)->Iterations(4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
