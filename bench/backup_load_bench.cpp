// A backup of 100,000 articles with ~2 KB bodies (the benchmarks' DedeCMS
// database) in both forms: DedeCMS's own backup folder (one INSERT a row,
// files of 2 MB, about 290 MB) and a mariadb-dump of it (about 250 MB),
// each loaded into a private server the way dede2nuvok loads it (every
// statement read first, then the load), and beside them the time `mariadb
// < dump.sql` takes into the same kind of server, in the same run. The
// counters "folder_ratio" and "dump_ratio" are each form's time over the
// client's (the servers' start is in none), "*_best" the same of the
// fastest load of each.
//
// Server: see bench_database.h (both backups are made from it, once, and
// kept in the temporary folder). DEDE_BENCH_ARTICLES sets another size.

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
#include "source_backup/server_accounts.h"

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

// DedeCMS's backup folder of the same database, made when missing.
fs::path folder_backup(int articles) {
    const std::string database = "dede_backup_bench_" + std::to_string(articles);
    const fs::path folder = fs::temp_directory_path() / (database + "_backup_data");
    if (fs::exists(folder)) return folder;
    const dede::bench::Server server;
    dede::bench::prepare_database(server, database, articles);
    const fs::path part = folder.string() + ".part";
    fs::remove_all(part);
    run_command(std::string(SCRIPTS_DIR) + "/dedecms-backup " + server.port + " " + server.password + " " +
                database + " utf8mb4 " + part.string());
    fs::rename(part, folder);
    return folder;
}

// A private server over a new data folder under `scratch`.
PrivateServer fresh_server(const fs::path& scratch, const std::string& name) {
    std::string error;
    auto server = PrivateServer::start(scratch / name, scratch / "run", error);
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

// Seconds dede2nuvok's reading and load take into a new private server.
double our_load(const fs::path& scratch, const dede::backup_source::BackupFiles& files,
                benchmark::State& state) {
    namespace backup = dede::backup_source;
    PrivateServer server = fresh_server(scratch, "ours");
    std::string error;
    const auto accounts = backup::make_accounts(server.socket(), "dedecms", error);
    if (!accounts) throw std::runtime_error(error);
    const std::atomic<bool> stop{false};
    const auto start = std::chrono::steady_clock::now();
    auto loaded = backup::check_backup(files, "dedecms", PrivateServer::installed_version(), stop);
    if (loaded.problem == backup::LoadProblem::none)
        loaded = backup::load_backup(files, server.socket(), accounts->load, "dedecms", {}, stop);
    if (loaded.problem == backup::LoadProblem::none &&
        !backup::finish_load(server.socket(), accounts->load, error))
        loaded = {backup::LoadProblem::failed, error};
    const double seconds = seconds_since(start);
    if (loaded.problem != backup::LoadProblem::none) state.SkipWithError(loaded.message.c_str());
    return seconds;
}

// Rounds of the three loads, each round in another order: on a shared
// machine the load around one of them can change from one minute to the
// next.
constexpr int kRounds = 3;
constexpr int kLoads = 3;  // the client, the folder, the dump

// Removes a load's data folder and writes out what the system still holds
// of it, so that the next load does not wait for that.
void clear(const fs::path& scratch) {
    fs::remove_all(scratch);
    sync();
}

dede::backup_source::BackupFiles files_of(const fs::path& path) {
    std::string error;
    const auto files = dede::backup_source::find_backup_files(path, error);
    if (!files) throw std::runtime_error(error);
    return *files;
}

void BM_LoadBackupAgainstTheClient(benchmark::State& state) {
    const fs::path dump = dump_file(article_count());
    const auto folder = files_of(folder_backup(article_count()));
    const auto dumped = files_of(dump);
    const fs::path scratch =
        fs::temp_directory_path() / ("dede2nuvok-load-bench-" + std::to_string(getpid()));
    double total[kLoads] = {}, best[kLoads] = {1e9, 1e9, 1e9};
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            for (int turn = 0; turn < kLoads; ++turn) {
                const int load = (turn + round) % kLoads;
                clear(scratch);
                const double seconds = load == 0   ? client_load(scratch, dump)
                                       : load == 1 ? our_load(scratch, folder, state)
                                                   : our_load(scratch, dumped, state);
                total[load] += seconds;
                best[load] = std::min(best[load], seconds);
            }
            clear(scratch);
        }
    }
    const double loads = static_cast<double>(state.iterations()) * kRounds;
    state.counters["folder_MB"] = static_cast<double>(folder.total_bytes) / 1e6;
    state.counters["dump_MB"] = static_cast<double>(dumped.total_bytes) / 1e6;
    state.counters["client_s"] = total[0] / loads;
    state.counters["folder_s"] = total[1] / loads;
    state.counters["dump_s"] = total[2] / loads;
    state.counters["folder_ratio"] = total[1] / total[0];
    state.counters["dump_ratio"] = total[2] / total[0];
    state.counters["folder_ratio_best"] = best[1] / best[0];
    state.counters["dump_ratio_best"] = best[2] / best[0];
}
BENCHMARK(BM_LoadBackupAgainstTheClient)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
