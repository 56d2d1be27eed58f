// 100,000 articles with ~2 KB bodies, listed from a local MariaDB into the
// content list the way "查询文章" does it, and the sort of those rows; beside
// them the time the mariadb command-line client takes for the same batches.
//
// Server: DEDE_BENCH_MYSQL_HOST/PORT/USER/PASSWORD, by default the sample
// site's server (127.0.0.1:3306, root / mzkq). The database dede_bench is
// filled on the first run and reused afterwards.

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

#include "source/batched_query.h"
#include "source/source_operations.h"
#include "source/staging_layouts.h"
#include "support/memory_form.h"

namespace {

constexpr int kArticles = 100000;
constexpr const char* kDatabase = "dede_bench";

std::string env_or(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value ? value : fallback;
}

struct Server {
    std::string host = env_or("DEDE_BENCH_MYSQL_HOST", "127.0.0.1");
    std::string port = env_or("DEDE_BENCH_MYSQL_PORT", "3306");
    std::string user = env_or("DEDE_BENCH_MYSQL_USER", "root");
    std::string password = env_or("DEDE_BENCH_MYSQL_PASSWORD", "mzkq");
};

void run_all(MYSQL* mysql, const std::string& sql) {
    if (mysql_real_query(mysql, sql.data(), sql.size()) != 0) throw std::runtime_error(mysql_error(mysql));
    do {
        if (MYSQL_RES* result = mysql_store_result(mysql)) mysql_free_result(result);
    } while (mysql_next_result(mysql) == 0);
    if (mysql_errno(mysql) != 0) throw std::runtime_error(mysql_error(mysql));
}

// Creates and fills dede_bench unless it already holds the articles.
void prepare_database(const Server& server) {
    MYSQL* mysql = mysql_init(nullptr);
    if (!mysql_real_connect(mysql, server.host.c_str(), server.user.c_str(), server.password.c_str(), nullptr,
                            static_cast<unsigned>(std::stoi(server.port)), nullptr,
                            CLIENT_MULTI_STATEMENTS)) {
        throw std::runtime_error(std::string("bench server unreachable: ") + mysql_error(mysql));
    }
    const std::string count_sql = std::string("SELECT COUNT(*) FROM ") + kDatabase + ".dede_addonarticle";
    bool ready = false;
    if (mysql_real_query(mysql, count_sql.data(), count_sql.size()) == 0) {
        MYSQL_RES* result = mysql_store_result(mysql);
        MYSQL_ROW row = result ? mysql_fetch_row(result) : nullptr;
        ready = row && std::atoi(row[0]) == kArticles;
        if (result) mysql_free_result(result);
    }
    if (!ready) {
        std::ifstream schema(DEDE_FIXTURES "/dedecms/schema.sql");
        std::stringstream text;
        text << schema.rdbuf();
        run_all(mysql, std::string("SET NAMES utf8mb4; DROP DATABASE IF EXISTS ") + kDatabase +
                           "; CREATE DATABASE " + kDatabase + " CHARACTER SET utf8mb4; USE " + kDatabase +
                           "; " + text.str());
        run_all(
            mysql,
            "INSERT INTO dede_arctype (id, typename, typedir, channeltype) VALUES (1, '新闻', "
            "'{cmspath}/news', 1);"
            "INSERT INTO dede_archives (id, typeid, channel, click, title, shorttitle, litpic, pubdate, "
            "senddate, "
            "keywords, voteid, description, filename) SELECT seq, 1, 1, seq % 1000, CONCAT('第', seq, "
            "'篇 It''s news'), '短标题', '/uploads/allimg/a.jpg', 1700000000 + seq, 1700000000 + seq, "
            "'新闻,示例', "
            "0, '摘要 description', '' FROM seq_1_to_100000;"
            "INSERT INTO dede_addonarticle (aid, typeid, body) SELECT seq, 1, REPEAT('<p>示例正文 It''s body "
            "text.</p>', 60) FROM seq_1_to_100000");
    }
    mysql_close(mysql);
}

dede::testing::MemoryForm make_form(const Server& server) {
    dede::testing::MemoryForm form;
    form.add_list(std::string(dede::kContentList), dede::content_list_columns());
    form.texts = {{"编辑框8", server.host},  {"编辑框9", server.user}, {"编辑框10", server.password},
                  {"编辑框13", server.port}, {"编辑框11", "dede_"},    {"编辑框12", kDatabase},
                  {"编辑框14", "1"}};
    form.checks["选择框4"] = false;
    return form;
}

long peak_rss_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_ListArticles(benchmark::State& state) {
    const Server server;
    prepare_database(server);
    std::size_t rows = 0;
    for (auto _ : state) {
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
BENCHMARK(BM_ListArticles)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_SortListedArticles(benchmark::State& state) {
    const Server server;
    prepare_database(server);
    auto form = make_form(server);
    dede::query_articles(form);
    auto& list = form.staging_list(dede::kContentList);
    std::vector<dede::StagingList::Row> shuffled = list.rows();
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(42));
    for (auto _ : state) {
        state.PauseTiming();
        list.replace_rows(shuffled);
        state.ResumeTiming();
        dede::sort_content_list(form);
    }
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
        std::ofstream out(script);
        out << "set names utf8mb4;\nselect * from dede_archives order by id desc limit 0,1;\n";
        for (long long k = 1; k <= dede::batch_count(kArticles); ++k) {
            out << dede::archive_batch_statement("dede_", "dede_addonarticle", "1", "1", 1000 * k - 999,
                                                 1000 * k)
                << ";\n";
        }
    }
    const std::string command = "mariadb --no-defaults --batch -h" + server.host + " -P" + server.port +
                                " -u" + server.user + " -p" + server.password + " " + kDatabase + " <" +
                                script + " >/dev/null";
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
