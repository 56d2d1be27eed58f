// 100,000 articles with ~2 KB bodies, listed from a local MariaDB into the
// content list the way "查询文章" does it, and the sort of those rows; beside
// them the time the mariadb command-line client takes for the same batches.
//
// Server: see bench_database.h. The database dede_bench is filled on the
// first run and reused afterwards.

#include <benchmark/benchmark.h>
#include <mysql.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "bench_database.h"
#include "source/batched_query.h"
#include "source/source_operations.h"
#include "source/staging_layouts.h"
#include "support/memory_form.h"

namespace {

// Compares reading articles through the form-driven query with reading them through the
// command-line client, and times the sort separately. Each benchmark first makes sure the database
// is filled, outside the timed loop. make_form supplies the inputs, query_articles fills the
// form's content list, and sort_content_list then reorders that same list. The client benchmark
// bypasses the form and replays generated batch statements from a script file.
constexpr int kArticles = 100000;
constexpr const char* kDatabase = "dede_bench";

using dede::bench::Server;

void prepare_database(const Server& server) { dede::bench::prepare_database(server, kDatabase, kArticles); }

// The keys are the control names under which the query finds its inputs. The content list has to
// be added first, since the query's rows are read back from it.
dede::testing::MemoryForm make_form(const Server& server) {
    dede::testing::MemoryForm form;
    form.add_list(std::string(dede::kContentList), dede::content_list_columns());
    form.texts = {{"编辑框8", server.host},  {"编辑框9", server.user}, {"编辑框10", server.password},
                  {"编辑框13", server.port}, {"编辑框11", "dede_"},    {"编辑框12", kDatabase},
                  {"编辑框14", "1"}};
    form.checks["选择框4"] = false;
    return form;
}

using dede::bench::peak_rss_kib;

void BM_ListArticles(benchmark::State& state) {
    const Server server;
    prepare_database(server);
    std::size_t rows = 0;
    for (auto _ : state) {
        // A new form for each iteration starts with an empty list, so the row count checked below
        // belongs to this query alone. Building and destroying the form are part of the measured
        // time.
        auto form = make_form(server);
        dede::query_articles(form);
        rows = form.staging_list(dede::kContentList).row_count();
        if (rows != kArticles) state.SkipWithError(("listed " + std::to_string(rows) + " rows").c_str());
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["rows_per_second"] = benchmark::Counter(
        static_cast<double>(rows) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peak_rss_MiB"] = static_cast<double>(peak_rss_kib()) / 1024.0;
}
// Real time is used because much of the work happens in the server, whose processor time is not
// counted for this process.
BENCHMARK(BM_ListArticles)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_SortListedArticles(benchmark::State& state) {
    const Server server;
    prepare_database(server);
    auto form = make_form(server);
    dede::query_articles(form);
    // A reference into the form, so replacing rows here changes what sort_content_list sees.
    auto& list = form.staging_list(dede::kContentList);
    std::vector<dede::StagingList::Row> shuffled = list.rows();
    // The fixed seed gives the same starting order on each run, which keeps the timings
    // comparable.
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(42));
    for (auto _ : state) {
        state.PauseTiming();
        // Puts the shuffled order back with the timer stopped. Without it, the second and third
        // iterations would sort rows that are already in order.
        list.replace_rows(shuffled);
        state.ResumeTiming();
        dede::sort_content_list(form);
    }
    // Checks the first row after the last iteration only; the id is compared as text.
    if (list.cell(0, dede::content_col::kItemId) != "1") state.SkipWithError("not sorted");
    state.counters["rows_per_second"] =
        benchmark::Counter(static_cast<double>(list.row_count()) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.counters["peak_rss_MiB"] = static_cast<double>(peak_rss_kib()) / 1024.0;
}
BENCHMARK(BM_SortListedArticles)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The same batch statements through the mariadb client, output thrown away.
void BM_MariadbClientSameBatches(benchmark::State& state) {
    const Server server;
    prepare_database(server);
    const std::string script = "/tmp/dede_bench_batches_" + std::to_string(getpid()) + ".sql";
    {
        // The inner block closes the stream, and so flushes the script, before the client reads
        // it.
        std::ofstream out(script);
        out << "set names utf8mb4;\nselect * from dede_archives order by id desc limit 0,1;\n";
        // Batches are id ranges of 1,000 with both ends given: k = 1 yields 1 to 1000, k = 2
        // yields 1001 to 2000, and k = 100 yields 99001 to 100000.
        for (long long k = 1; k <= dede::batch_count(kArticles); ++k) {
            out << dede::archive_batch_statement("dede_", "dede_addonarticle", "1", "1", 1000 * k - 999,
                                                 1000 * k)
                << ";\n";
        }
    }
    // --no-defaults must come first among the options; it keeps the machine's option files from
    // changing the result.
    const std::string command = "mariadb --no-defaults --batch -h" + server.host + " -P" + server.port +
                                " -u" + server.user + " -p" + server.password + " " + kDatabase + " <" +
                                script + " >/dev/null";
    // Each iteration starts a shell and a client and connects anew, so that cost is in the figure.
    // The script is removed only after the loop because all iterations read it.
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("mariadb client failed");
    }
    std::remove(script.c_str());
    state.counters["rows_per_second"] =
        benchmark::Counter(static_cast<double>(kArticles) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MariadbClientSameBatches)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
