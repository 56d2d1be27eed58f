// The whole site as the webmaster moves it: `dede2nuvok migrate` (the
// program itself, verification and report included) of a site of N items of
// every kind (whole_site_database.h) with tags, friend links, single pages,
// the detail URLs and the `[urls]` addresses, into a NuvokCMS SQLite file and
// into a NuvokCMS MySQL database. Each run is a process of its own: its
// peak memory (peak_rss_MiB) and processor time (cpu_s) are its own; the
// time of each step (s_<step>, from the moment the program prints the step's
// line) shows which one grows faster than the site.
//
// Arguments: target kind (0 SQLite, 1 MySQL), items. 100,000 and 1,000,000
// are the figures to compare (time ratio, peak memory); DEDE_BENCH_ITEMS
// adds another size. Server: see bench_database.h.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

#include "whole_site_database.h"

namespace {

using dede::bench::Server;
namespace fs = std::filesystem;

const std::string kTargetDatabase = "nuvok_whole_bench";

fs::path work_folder() {
    static const fs::path folder = fs::temp_directory_path() / ("nuvok_whole_" + std::to_string(getpid()));
    return folder;
}

std::string client(const Server& server) {
    return "mariadb --no-defaults -h" + server.host + " -P" + server.port + " -u" + server.user +
           " --default-character-set=utf8mb4 -p'" + server.password + "'";
}

// An empty NuvokCMS target: the file the sample script makes, or a database
// of the same tables on the bench server.
bool prepare_target(const Server& server, bool mysql) {
    fs::remove_all(work_folder());
    fs::create_directories(work_folder());
    const std::string root = PROJECT_DIR;
    if (!mysql)
        return std::system((root + "/scripts/sample-nuvokcms-sqlite " +
                            (work_folder() / "nuvokcms.db").string() + " >/dev/null")
                               .c_str()) == 0;
    const std::string sql = root + "/src/mysql_target/sql/";
    return std::system((client(server) + " -e 'DROP DATABASE IF EXISTS " + kTargetDatabase +
                        "; CREATE DATABASE " + kTargetDatabase + " CHARACTER SET utf8' && cat " + sql +
                        "zq_content_sort.sql " + sql + "zq_content.sql " + sql + "zq_link.sql | " +
                        client(server) + " " + kTargetDatabase)
                           .c_str()) == 0;
}

fs::path write_profile(const Server& server, bool mysql, long items) {
    const fs::path profile = work_folder() / "site.toml";
    std::ofstream out(profile);
    out << "[source]\nhost = \"" << server.host << "\"\nport = " << server.port << "\nuser = \""
        << server.user << "\"\ndatabase = \"" << dede::bench::whole_site_database(items)
        << "\"\nprefix = \"dede_\"\n\n";
    if (mysql)
        out << "[target]\nkind = \"mysql\"\nhost = \"" << server.host << "\"\nport = " << server.port
            << "\nuser = \"" << server.user << "\"\ndatabase = \"" << kTargetDatabase << "\"\n\n";
    else
        out << "[target]\nkind = \"sqlite\"\nfile = \"nuvokcms.db\"\n\n";
    out << "[options]\narea_code = \"cn\"\nkeep_ids = true\nkeep_times = true\nurl_pattern = \"年/月日/id\"\n"
           "parts = [\"categories\", \"articles\", \"images\", \"software\", \"products\", \"pages\", "
           "\"tags\", \"links\", \"urls\"]\n\n[urls]\nnew_site = \"https://www.example.com\"\n";
    return profile;
}

struct Run {
    bool ok = false;
    long peak_kib = 0;
    double cpu_seconds = 0;
    std::map<std::string, double> step_seconds;  // by the step's label, as its line names it
};

// Runs the program, timing each step from the lines it prints as steps end.
Run migrate(const fs::path& profile) {
    Run run;
    int out[2];
    if (pipe(out) != 0) return run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        const std::string file = profile.string();
        const std::string report = (work_folder() / "report").string();
        execl(DEDE2NUVOK_PROGRAM, "dede2nuvok", "migrate", file.c_str(), "--report", report.c_str(), nullptr);
        _exit(127);
    }
    close(out[1]);
    FILE* lines = fdopen(out[0], "r");
    const std::regex step_line(R"(^\[\d+/\d+\] ([^:]+):)");
    double last = 0;
    std::ofstream log(work_folder() / "stdout.txt");
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, lines)) {
        const double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        log << buffer;
        std::cmatch match;
        if (std::regex_search(buffer, match, step_line)) {
            run.step_seconds[match[1].str()] += now - last;
            last = now;
        }
    }
    std::fclose(lines);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const double end = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // After the last step: the verification and the report.
    run.step_seconds["核对与报告"] = end - last;
    run.peak_kib = usage.ru_maxrss;
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    run.cpu_seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

void BM_WholeSite(benchmark::State& state) {
    const Server server;
    const bool mysql = state.range(0) == 1;
    const long items = state.range(1);
    dede::bench::prepare_whole_site(server, items);
    setenv("DEDE2NUVOK_SOURCE_PASSWORD", server.password.c_str(), 1);
    setenv("DEDE2NUVOK_TARGET_PASSWORD", server.password.c_str(), 1);
    Run run;
    for (auto _ : state) {
        state.PauseTiming();
        if (!prepare_target(server, mysql)) state.SkipWithError("the target could not be made");
        const fs::path profile = write_profile(server, mysql, items);
        state.ResumeTiming();
        run = migrate(profile);
        if (!run.ok) state.SkipWithError("the run failed: see stdout.txt in the bench's folder");
    }
    state.counters["peak_rss_MiB"] = static_cast<double>(run.peak_kib) / 1024.0;
    state.counters["cpu_s"] = run.cpu_seconds;
    for (const auto& [label, seconds] : run.step_seconds) state.counters["s_" + label] = seconds;
    if (run.ok) fs::remove_all(work_folder());
}

BENCHMARK(BM_WholeSite)
    ->ArgsProduct({{0, 1}, {100000, 1000000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// Another size, for a quick look: DEDE_BENCH_ITEMS=20000.
const bool other_size = [] {
    if (const char* items = std::getenv("DEDE_BENCH_ITEMS"))
        benchmark::RegisterBenchmark("BM_WholeSite", BM_WholeSite)
            ->ArgsProduct({{0, 1}, {std::atol(items)}})
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->UseRealTime();
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
