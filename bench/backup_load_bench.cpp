// A backup of 100,000 articles with ~2 KB bodies (about 250 MB of SQL, a
// mariadb-dump of the benchmarks' DedeCMS database) loaded into a private
// server the way dede2nuvok loads it, and beside it the time `mariadb <
// dump.sql` takes into the same kind of server, in the same run; the
// counter "ratio" is the first over the second (the servers' start is in
// neither), "ratio_best" the same of the fastest load of each.
//
// Server: see bench_database.h (the dump is made from it, once, and kept in
// the temporary folder). DEDE_BENCH_ARTICLES sets another size.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "bench_database.h"
#include "source_backup/backup_files.h"
#include "source_backup/backup_loader.h"
#include "source_backup/private_server.h"

namespace {

namespace fs = std::filesystem;
using dede::backup_source::PrivateServer;

int article_count() { return std::stoi(dede::bench::env_or("DEDE_BENCH_ARTICLES", "100000")); }

void run_command(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// The dump of the benchmarks' database, made when missing.
fs::path dump_file(int articles) {
    const std::string database = "dede_backup_bench_" + std::to_string(articles);
    const fs::path dump = fs::temp_directory_path() / (database + ".sql");
    if (fs::exists(dump)) return dump;
    const dede::bench::Server server;
    dede::bench::prepare_database(server, database, articles);
    run_command("MYSQL_PWD=" + server.password + " mariadb-dump --no-defaults -h" + server.host + " -P" +
                server.port + " -u" + server.user + " " + database + " >" + dump.string() + ".part");
    fs::rename(dump.string() + ".part", dump);
    return dump;
}

// A private server over a new data folder under `scratch`.
PrivateServer fresh_server(const fs::path& scratch, const std::string& name) {
    std::string error;
    auto server = PrivateServer::start(scratch / name, error);
    if (!server) throw std::runtime_error(error);
    return std::move(*server);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Seconds `mariadb < dump` takes into a new private server.
double client_load(const fs::path& scratch, const fs::path& dump) {
    PrivateServer server = fresh_server(scratch, "client");
    run_command("mariadb --no-defaults -S" + server.socket() + " -uroot -e 'CREATE DATABASE dedecms'");
    const auto start = std::chrono::steady_clock::now();
    run_command("mariadb --no-defaults -S" + server.socket() + " -uroot dedecms <" + dump.string());
    return seconds_since(start);
}

// Seconds dede2nuvok's load takes into a new private server.
double our_load(const fs::path& scratch, const dede::backup_source::BackupFiles& files,
                benchmark::State& state) {
    PrivateServer server = fresh_server(scratch, "ours");
    const std::atomic<bool> stop{false};
    const auto start = std::chrono::steady_clock::now();
    const auto loaded = dede::backup_source::load_backup(files, server.socket(), "dedecms", {}, stop);
    const double seconds = seconds_since(start);
    if (loaded.problem != dede::backup_source::LoadProblem::none) state.SkipWithError(loaded.message.c_str());
    return seconds;
}

// Rounds of both loads, each round in the other order, as many of one as of
// the other: on a shared machine the load around one of them can change
// from one minute to the next.
constexpr int kRounds = 4;

// Removes a load's data folder and writes out what the system still holds
// of it, so that the next load does not wait for that.
void clear(const fs::path& scratch) {
    fs::remove_all(scratch);
    sync();
}

void BM_LoadBackupAgainstTheClient(benchmark::State& state) {
    const fs::path dump = dump_file(article_count());
    const fs::path scratch =
        fs::temp_directory_path() / ("dede2nuvok-load-bench-" + std::to_string(getpid()));
    std::string error;
    const auto files = dede::backup_source::find_backup_files(dump, error);
    if (!files) throw std::runtime_error(error);
    double ours = 0, client = 0, best_ours = 1e9, best_client = 1e9;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            double ours_now = 0, client_now = 0;
            for (int turn = 0; turn < 2; ++turn) {
                clear(scratch);
                if ((turn + round) % 2 == 0) {
                    client_now = client_load(scratch, dump);
                } else {
                    ours_now = our_load(scratch, *files, state);
                }
            }
            clear(scratch);
            ours += ours_now;
            client += client_now;
            best_ours = std::min(best_ours, ours_now);
            best_client = std::min(best_client, client_now);
        }
    }
    const double loads = static_cast<double>(state.iterations()) * kRounds;
    state.counters["dump_MB"] = static_cast<double>(files->total_bytes) / 1e6;
    state.counters["ours_s"] = ours / loads;
    state.counters["client_s"] = client / loads;
    state.counters["ratio"] = ours / client;
    state.counters["ratio_best"] = best_ours / best_client;
}
BENCHMARK(BM_LoadBackupAgainstTheClient)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
