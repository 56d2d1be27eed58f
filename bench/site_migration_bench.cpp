// The whole-site run against the manual path: 10,000 and 100,000 articles
// (and 1,000,000 into SQLite) with ~2 KB bodies, moved into a NuvokCMS
// SQLite file and into a NuvokCMS MySQL database by `run_site_migration` (articles only), and by the buttons
// (the content table's reset, "查询文章" into the content list, then the
// import), and by the command-line clients doing the same reads and writes
// (BM_Clients: mariadb reads, sqlite3 or mariadb writes). BM_OneStepWithTags adds the tags step (three tags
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
#include "site_run/site_run.h"
#include "source/source_operations.h"
#include "source/staging_layouts.h"
#include "sqlite_target/schema_scripts.h"
#include "sqlite_target/sqlite_operations.h"
#include "support/memory_form.h"

namespace {

using dede::bench::Server;
using dede::site_profile::TargetKind;

const std::string kTargetDatabase = dede::bench::env_or("DEDE_BENCH_TARGET_DATABASE", "nuvok_bench");

// Named once, in the parent: a child has a process id of its own.
const std::string& sqlite_file() {
    static const std::string file = "/tmp/nuvok_bench_" + std::to_string(getpid()) + ".db";
    return file;
}

// A NuvokCMS SQLite file with empty tables, or the MySQL target database.
void prepare_target(const Server& server, TargetKind kind) {
    if (kind == TargetKind::sqlite) {
        std::filesystem::remove(sqlite_file());
        sqlite3* db = nullptr;
        sqlite3_open(sqlite_file().c_str(), &db);
        sqlite3_exec(db, std::string(dede::sqlite_target::category_reset_script()).c_str(), nullptr, nullptr,
                     nullptr);
        sqlite3_exec(db, std::string(dede::sqlite_target::content_reset_script()).c_str(), nullptr, nullptr,
                     nullptr);
        // A NuvokCMS file has its friend-link table too; without it the run
        // would skip the map's NuvokCMS fingerprints, a pass over every row.
        std::stringstream links;
        links << std::ifstream(DEDE_FIXTURES "/nuvokcms/zq_link.sql").rdbuf();
        sqlite3_exec(db, links.str().c_str(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return;
    }
    MYSQL* mysql = mysql_init(nullptr);
    if (!mysql_real_connect(mysql, server.host.c_str(), server.user.c_str(), server.password.c_str(), nullptr,
                            static_cast<unsigned>(std::stoi(server.port)), nullptr, CLIENT_MULTI_STATEMENTS))
        throw std::runtime_error(mysql_error(mysql));
    // Each run starts without a migration map, as a first run does: a fresh
    // start would otherwise also pay for forgetting the last run's entries.
    dede::bench::run_all(mysql, "CREATE DATABASE IF NOT EXISTS " + kTargetDatabase +
                                    "; DROP TABLE IF EXISTS " + kTargetDatabase + ".dede2nuvok_map");
    mysql_close(mysql);
}

// The rows of zq_content after a run.
long target_rows(const Server& server, TargetKind kind) {
    const std::string count = "SELECT count(*) FROM zq_content";
    long rows = -1;
    if (kind == TargetKind::sqlite) {
        sqlite3* db = nullptr;
        sqlite3_stmt* statement = nullptr;
        sqlite3_open(sqlite_file().c_str(), &db);
        if (sqlite3_prepare_v2(db, count.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            rows = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return rows;
    }
    MYSQL* mysql = mysql_init(nullptr);
    const std::string statement = count;
    if (mysql_real_connect(mysql, server.host.c_str(), server.user.c_str(), server.password.c_str(),
                           kTargetDatabase.c_str(), static_cast<unsigned>(std::stoi(server.port)), nullptr,
                           0) &&
        mysql_real_query(mysql, statement.data(), statement.size()) == 0) {
        MYSQL_RES* result = mysql_store_result(mysql);
        MYSQL_ROW row = result ? mysql_fetch_row(result) : nullptr;
        if (row) rows = std::atol(row[0]);
        if (result) mysql_free_result(result);
    }
    mysql_close(mysql);
    return rows;
}

// The processor time so far of the server whose process id
// DEDE_BENCH_SERVER_PID names (its own and its threads'), in seconds; 0 when
// none is named or it cannot be read. Most of a MySQL run's cost is there.
double server_cpu_seconds() {
    const char* pid = std::getenv("DEDE_BENCH_SERVER_PID");
    std::ifstream stat(std::string("/proc/") + (pid ? pid : "") + "/stat");
    std::string text;
    if (!pid || !std::getline(stat, text) || text.rfind(')') == std::string::npos) return 0;
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    // After the name: state is field 3, utime 14 and stime 15.
    for (int k = 3; k <= 15 && fields >> field; ++k)
        if (k >= 14) ticks += std::stod(field);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// What a child process used: its peak memory and its processor time.
struct ChildUsage {
    long peak_kib = 0;
    double cpu_seconds = 0;
};

// Runs `work` in a child process; its wall time is the iteration's, its
// usage is added to `used`. False when the child failed.
bool in_child(const std::function<bool()>& work, ChildUsage& used) {
    const pid_t child = fork();
    if (child == 0) _exit(work() ? 0 : 1);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    used.peak_kib = std::max(used.peak_kib, usage.ru_maxrss);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    used.cpu_seconds += seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool one_step(const Server& server, TargetKind kind, int articles, bool with_tags, bool write_map = true) {
    dede::site_profile::SiteProfile profile;
    profile.source.login = {server.host, std::stoi(server.port), server.user, server.password,
                            dede::bench::site_database(articles)};
    profile.target.kind = kind;
    profile.target.file = sqlite_file();
    profile.target.login = {server.host, std::stoi(server.port), server.user, server.password,
                            kTargetDatabase};
    profile.options.parts = {dede::step_kinds::Part::articles};
    if (with_tags) profile.options.parts.push_back(dede::step_kinds::Part::tags);
    const std::atomic<bool> no_stop{false};
    // As dede2nuvok does: the log lines go to a file as they come.
    dede::ExecutionLog log;
    std::ofstream log_file(sqlite_file() + ".log", std::ios::binary);
    log.send_lines_to([&log_file](std::string_view line) { log_file << line; });
    dede::site_migration::RunSettings settings{profile, true};
    settings.write_map = write_map;
    const auto result = dede::site_migration::run_site_migration(settings, no_stop, {}, log);
    return result.outcome == dede::site_migration::RunOutcome::completed &&
           result.written() == (with_tags ? 4 : 1) * articles;
}

// Empties the content table of the MySQL target, as the reset button does.
void reset_mysql_content(const Server& server) {
    dede::testing::MemoryForm form;
    form.texts = {{"编辑框19", server.host},
                  {"编辑框20", server.user},
                  {"编辑框21", server.password},
                  {"编辑框22", kTargetDatabase},
                  {"编辑框24", server.port}};
    dede::mysql_target::reset_content_table(form);
}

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

// The same reads and writes by the command-line clients: mariadb reads the
// articles and turns each into the INSERT the one step writes (the same
// columns and values), and sqlite3 (in one transaction) or mariadb (one
// statement at a time) writes them.
bool by_clients(const Server& server, TargetKind kind, int articles) {
    const auto q = [](const std::string& value) {
        return "CONCAT('''', REPLACE(" + value + ", '''', ''''''), '''')";
    };
    const std::string time = "FROM_UNIXTIME(arc.pubdate, '%Y-%m-%d %H:%i:%s')";
    const std::string select =
        "SELECT CONCAT('INSERT INTO zq_content (id,acode,scode,subscode,title,titlecolor,subtitle,filename,"
        "author,source,outlink,date,ico,pics,content,tags,enclosure,keywords,description,sorting,status,"
        "istop,"
        "isrecommend,isheadline,visits,likes,oppose,create_user,update_user,create_time,update_time) VALUES "
        "(', "
        "arc.id, ',''cn'',''1'','''',', " +
        q("arc.title") + ", ',''#333333'',', " + q("arc.shorttitle") + ", ',', " + q("arc.filename") +
        ", ',''admin'',''本站'','''',', " + q(time) + ", ',', " + q("arc.litpic") + ", ','''',', " +
        q("addt.body") + ", ','''','''',', " + q("arc.keywords") + ", ',', " + q("arc.description") +
        ", ',''255'',''1'',''0'',''0'',''0'',', " + q("GREATEST(arc.click, 1)") +
        ", ',''0'',''0'',''admin'',''admin'',', " + q(time) + ", ',', " + q(time) +
        ", ');') FROM dede_archives arc JOIN dede_addonarticle addt ON addt.aid = arc.id "
        "WHERE arc.typeid IN (1) AND arc.arcrank = 0 ORDER BY arc.id;\n";
    const std::string read_script = sqlite_file() + ".read.sql";
    std::ofstream(read_script, std::ios::binary) << select;
    const auto login = [&](const std::string& database) {
        return "MYSQL_PWD='" + server.password + "' mariadb --no-defaults -h" + server.host + " -P" +
               server.port + " -u" + server.user + " " + database;
    };
    const std::string read = login(dede::bench::site_database(articles)) + " -N -B -r < " + read_script;
    const std::string pipeline =
        kind == TargetKind::sqlite
            ? "{ echo 'BEGIN;'; " + read + "; echo 'COMMIT;'; } | sqlite3 -bail " + sqlite_file()
            : "{ echo \"SET sql_mode = 'NO_BACKSLASH_ESCAPES';\"; " + read + "; } | " +
                  login(kTargetDatabase);
    const std::string command = "bash -o pipefail -c \"$DEDE_BENCH_PIPELINE\"";
    setenv("DEDE_BENCH_PIPELINE", pipeline.c_str(), 1);
    const bool ok = std::system(command.c_str()) == 0;
    std::filesystem::remove(read_script);
    return ok;
}

enum class Way { one_step, one_step_with_tags, by_hand, by_clients };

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
        // The clients write into an empty table, as the other ways make it.
        if (way == Way::by_clients && kind == TargetKind::mysql) reset_mysql_content(server);
        const double server_before = server_cpu_seconds();
        state.ResumeTiming();
        const bool ok = in_child(
            [&] {
                switch (way) {
                    case Way::by_hand:
                        return by_hand(server, kind, articles);
                    case Way::by_clients:
                        return by_clients(server, kind, articles);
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
void BM_Clients(benchmark::State& state) { run_bench(state, Way::by_clients); }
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
BENCHMARK(BM_Clients)
    ->ArgsProduct({{0, 1}, {10000, 100000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
// A million articles into SQLite (dede_bench_site_1000000), the three ways
// one after the other: --benchmark_filter=/0/1000000/ picks them alone.
BENCHMARK(BM_OneStep)->Args({0, 1000000})->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ByHand)->Args({0, 1000000})->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Clients)->Args({0, 1000000})->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
// A million articles into MySQL (dede_bench_site_1000000), apart from the
// runs above so that a filter picks them alone: --benchmark_filter=/1/1000000/
BENCHMARK(BM_OneStep)->Args({1, 1000000})->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ByHand)->Args({1, 1000000})->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Clients)->Args({1, 1000000})->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
