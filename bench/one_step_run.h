#pragma once
// The one-step run of the whole-site benchmarks (articles, optionally their
// tags) in a child process of its own, its targets made empty first, and
// what a child used: shared by site_migration_bench and one_step_reference_bench.
//
// Server: see bench_database.h. The MySQL target is the database nuvok_bench
// (DEDE_BENCH_TARGET_DATABASE names another).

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
#include "site_run/site_run.h"
#include "sqlite_target/schema_scripts.h"

namespace dede::bench {

using site_profile::TargetKind;

inline const std::string kTargetDatabase = dede::bench::env_or("DEDE_BENCH_TARGET_DATABASE", "nuvok_bench");

// Named once, in the parent: a child has a process id of its own.
inline const std::string& sqlite_file() {
    static const std::string file = "/tmp/nuvok_bench_" + std::to_string(getpid()) + ".db";
    return file;
}

// A NuvokCMS SQLite file with empty tables, or the MySQL target database.
inline void prepare_target(const Server& server, TargetKind kind) {
    if (kind == TargetKind::sqlite) {
        std::filesystem::remove(sqlite_file());
        sqlite3* db = nullptr;
        sqlite3_open(sqlite_file().c_str(), &db);
        sqlite3_exec(db, std::string(dede::sqlite_target::category_reset_script()).c_str(), nullptr, nullptr,
                     nullptr);
        sqlite3_exec(db, std::string(dede::sqlite_target::content_reset_script()).c_str(), nullptr, nullptr,
                     nullptr);
        // A NuvokCMS file has its friend-link and site tables too; without
        // them the run would skip the map's NuvokCMS fingerprints, a pass over every row.
        sqlite3_exec(db, std::string(dede::sqlite_target::written_tables_script()).c_str(), nullptr, nullptr,
                     nullptr);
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
inline long target_rows(const Server& server, TargetKind kind) {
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
inline double server_cpu_seconds() {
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
inline bool in_child(const std::function<bool()>& work, ChildUsage& used) {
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

inline bool one_step(const Server& server, TargetKind kind, int articles, bool with_tags,
                     bool write_map = true) {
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

}  // namespace dede::bench
