// The whole-site run against the manual path: 10,000 and 100,000 articles
// (and 1,000,000 into SQLite) with ~2 KB bodies, moved into a NuvokCMS
// SQLite file and into a NuvokCMS MySQL database by `run_site_migration` (articles only), and by the buttons
// (the content table's reset, "查询文章" into the content list, then the
// import); one_step_reference_bench compares it with the clients doing the
// same reads and writes. BM_OneStepWithTags adds the tags step (three tags
// an article, read in batches of items), whose peak memory should stay that of the articles alone.
// BM_MapCost runs the one-step run with and without the migration map's writes (entries and
// fingerprints), to show what the map costs. Each run happens in a child process of its own, so its peak
// memory (child_peak_rss_MiB) is its own and not the largest so far, and its processor time (child_cpu_s)
// is counted apart from the servers'.
//
// Server: see bench_database.h. The DedeCMS databases dede_bench_site_10000,
// dede_bench_site_20000 and dede_bench (100,000, shared with source_query_bench) are filled on
// first use; the MySQL target is the database nuvok_bench
// (DEDE_BENCH_TARGET_DATABASE names another).

#include <benchmark/benchmark.h>
#include <mysql.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "bench_database.h"
#include "common/execution_log.h"
#include "mysql_target/mysql_operations.h"
#include "one_step_run.h"
#include "site_run/site_run.h"
#include "source/source_operations.h"
#include "source/staging_layouts.h"
#include "sqlite_target/schema_scripts.h"
#include "sqlite_target/sqlite_operations.h"
#include "support/memory_form.h"

namespace {

using dede::bench::Server;
using dede::site_profile::TargetKind;
using namespace dede::bench;

bool by_hand(const Server& server, TargetKind kind, int articles) {
    dede::testing::MemoryForm form;
    form.add_list(std::string(dede::kContentList), dede::content_list_columns());
    form.texts = {{"编辑框8", server.host},
                  {"编辑框9", server.user},
                  {"编辑框10", server.password},
                  {"编辑框13", server.port},
                  {"编辑框11", "dede_"},
                  {"编辑框12", dede::bench::site_database(articles)},
                  {"编辑框14", "1"},
                  {"编辑框15", "1"},
                  {"编辑框16", "cn"},
                  {"编辑框7", sqlite_file()},
                  {"编辑框19", server.host},
                  {"编辑框20", server.user},
                  {"编辑框21", server.password},
                  {"编辑框22", kTargetDatabase},
                  {"编辑框24", server.port}};
    form.checks = {{"选择框2", true}, {"选择框3", true}, {"选择框4", false}};
    if (kind == TargetKind::sqlite) {
        dede::sqlite_target::reset_content_table(form);
        dede::query_articles(form);
        dede::sqlite_target::import_content(form);
    } else {
        dede::mysql_target::reset_content_table(form);
        dede::query_articles(form);
        dede::mysql_target::import_content(form);
    }
    return form.staging_list(dede::kContentList).row_count() == static_cast<std::size_t>(articles);
}

enum class Way { one_step, one_step_with_tags, by_hand };

void run_bench(benchmark::State& state, Way way, bool write_map = true) {
    const bool with_tags = way == Way::one_step_with_tags;
    const Server server;
    const auto kind = static_cast<TargetKind>(state.range(0));
    const int articles = static_cast<int>(state.range(1));
    dede::bench::prepare_database(server, dede::bench::site_database(articles), articles);
    if (with_tags) dede::bench::prepare_tags(server, dede::bench::site_database(articles), articles);
    ChildUsage used;
    double server_cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        prepare_target(server, kind);
        const double server_before = server_cpu_seconds();
        state.ResumeTiming();
        const bool ok = in_child(
            [&] {
                switch (way) {
                    case Way::by_hand:
                        return by_hand(server, kind, articles);
                    default:
                        return one_step(server, kind, articles, with_tags, write_map);
                }
            },
            used);
        state.PauseTiming();
        server_cpu += server_cpu_seconds() - server_before;
        if (!ok || target_rows(server, kind) != articles)
            state.SkipWithError("the migration did not move every article");
        state.ResumeTiming();
    }
    state.counters["rows_per_second"] = benchmark::Counter(
        static_cast<double>(articles) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["child_peak_rss_MiB"] = static_cast<double>(used.peak_kib) / 1024.0;
    // The client's own processor time, which a busy machine disturbs less than the wall time.
    state.counters["child_cpu_s"] = used.cpu_seconds / static_cast<double>(state.iterations());
    state.counters["server_cpu_s"] = server_cpu / static_cast<double>(state.iterations());
    std::filesystem::remove(sqlite_file());
    std::filesystem::remove(sqlite_file() + ".log");
}

void BM_OneStep(benchmark::State& state) { run_bench(state, Way::one_step); }
void BM_ByHand(benchmark::State& state) { run_bench(state, Way::by_hand); }
// Third argument: 1 with the map's writes, 0 without.
void BM_MapCost(benchmark::State& state) { run_bench(state, Way::one_step, state.range(2) == 1); }
// The articles, then their tags (three each).
void BM_OneStepWithTags(benchmark::State& state) { run_bench(state, Way::one_step_with_tags); }

// Arguments: target kind (0 SQLite, 1 MySQL), articles.
BENCHMARK(BM_OneStep)
    ->ArgsProduct({{0, 1}, {10000, 100000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_OneStepWithTags)
    ->ArgsProduct({{0, 1}, {10000, 100000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_MapCost)
    ->ArgsProduct({{0, 1}, {20000}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_ByHand)
    ->ArgsProduct({{0, 1}, {10000, 100000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
// A million articles into SQLite (dede_bench_site_1000000), the two ways
// one after the other: --benchmark_filter=/0/1000000/ picks them alone.
BENCHMARK(BM_OneStep)->Args({0, 1000000})->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ByHand)->Args({0, 1000000})->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
// A million articles into MySQL (dede_bench_site_1000000), apart from the
// runs above so that a filter picks them alone: --benchmark_filter=/1/1000000/
BENCHMARK(BM_OneStep)->Args({1, 1000000})->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ByHand)->Args({1, 1000000})->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
