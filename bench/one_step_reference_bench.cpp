// The one-step run (articles) against what a DBA would do with the same
// work, measured in the same process one after the other:
//   - the read: the one step's own source statements (its count, then each
//     batch of `archive_page_statement`), sent by the `mariadb` client;
//   - the write: the one step's own rows, taken from its target after the
//     run (zq_content and the migration map's entries), written into an
//     empty target of the same kind: by the `sqlite3` shell in one
//     transaction, or as a `mariadb-dump` restore (extended INSERTs, LOCK
//     TABLES, keys disabled while it loads).
// Each target is compared with the one step's, every field of every row.
// Counters: one_step_s, read_s, write_s, and the ratios of the one step to
// the larger of the two (SQLite's limit: they could overlap) and to their
// sum (a restore after the read, MySQL's reference).
//
// Arguments: target kind (0 SQLite, 1 MySQL), articles. Server: see bench_database.h.

#include <benchmark/benchmark.h>

#include <chrono>

#include "one_step_run.h"
#include "source/site_queries.h"

namespace {

using namespace dede::bench;
namespace fs = std::filesystem;

std::string client(const Server& server) {
    return "MYSQL_PWD='" + server.password + "' mariadb --no-defaults -h" + server.host + " -P" +
           server.port + " -u" + server.user + " --default-character-set=utf8mb4";
}

bool shell(const std::string& command) {
    setenv("DEDE_BENCH_COMMAND", command.c_str(), 1);
    return std::system("bash -o pipefail -c \"$DEDE_BENCH_COMMAND\"") == 0;
}

// The statements the articles step sends, in its order.
std::string read_script(int articles) {
    const dede::ArchiveSelection selection{"dede_addonarticle", "1", "1"};
    std::string script = dede::archive_count_statement("dede_", selection) + ";\n";
    // The bench's ids run from 1 without gaps: each batch starts where the last ended.
    for (int after = 0; after < articles; after += 1000)
        script += dede::archive_page_statement("dede_", selection, after, 1000) + ";\n";
    return script;
}

// Every field of every row of the two tables, in one text to compare.
std::string target_fields(const Server& server, TargetKind kind) {
    const std::string select =
        "SELECT * FROM zq_content ORDER BY id; SELECT * FROM dede2nuvok_map ORDER BY kind, dede_id;";
    const fs::path out = sqlite_file() + ".fields";
    const std::string command =
        kind == TargetKind::sqlite
            ? "sqlite3 " + sqlite_file() + " '" + select + "' | md5sum > " + out.string()
            : client(server) + " -N -B " + kTargetDatabase + " -e '" + select + "' | md5sum > " +
                  out.string();
    if (!shell(command)) return {};
    std::stringstream text;
    text << std::ifstream(out).rdbuf();
    return text.str();
}

// The one step's rows as the client writes them back.
bool dump_rows(const Server& server, TargetKind kind, const fs::path& dump) {
    if (kind == TargetKind::sqlite)
        return shell("{ echo 'BEGIN;'; sqlite3 " + sqlite_file() +
                     " '.mode insert zq_content' 'SELECT * FROM zq_content' '.mode insert dede2nuvok_map' "
                     "'SELECT * FROM dede2nuvok_map'; echo 'COMMIT;'; } > " +
                     dump.string());
    std::string dumper = client(server);
    dumper.replace(dumper.find("mariadb "), 8, "mariadb-dump ");
    return shell(dumper + " --no-create-info --skip-triggers " + kTargetDatabase +
                 " zq_content dede2nuvok_map > " + dump.string());
}

// An empty target with the map's table (its schema kept from the one
// step's), as a fresh target the one step starts from.
bool empty_target(const Server& server, TargetKind kind) {
    prepare_target(server, kind);
    if (kind == TargetKind::sqlite)
        return shell("sqlite3 " + sqlite_file() + ".one " + "'.schema dede2nuvok_map' | sqlite3 " +
                     sqlite_file());
    return shell(client(server) + " " + kTargetDatabase +
                 " -e 'DELETE FROM zq_content; CREATE TABLE dede2nuvok_map LIKE " + kTargetDatabase +
                 "_one.dede2nuvok_map'");
}

double seconds_of(const std::function<bool()>& work, bool& ok) {
    const auto start = std::chrono::steady_clock::now();
    ok = work() && ok;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_OneStepAgainstClients(benchmark::State& state) {
    const Server server;
    const auto kind = static_cast<TargetKind>(state.range(0));
    const int articles = static_cast<int>(state.range(1));
    const std::string database = site_database(articles);
    prepare_database(server, database, articles);
    const fs::path script = sqlite_file() + ".read.sql";
    std::ofstream(script, std::ios::binary) << read_script(articles);
    const fs::path dump = sqlite_file() + ".rows.sql";
    double one = 0, read = 0, write = 0;
    for (auto _ : state) {
        state.PauseTiming();
        prepare_target(server, kind);
        bool ok = true;
        ChildUsage used;
        one += seconds_of(
            [&] { return in_child([&] { return one_step(server, kind, articles, false); }, used); }, ok);
        const std::string expected = target_fields(server, kind);
        // The one step's target stays beside the next, for its map's schema.
        ok = ok && dump_rows(server, kind, dump) &&
             (kind == TargetKind::sqlite
                  ? shell("cp " + sqlite_file() + " " + sqlite_file() + ".one")
                  : shell(client(server) + " -e 'DROP DATABASE IF EXISTS " + kTargetDatabase +
                          "_one; CREATE DATABASE " + kTargetDatabase + "_one; CREATE TABLE " +
                          kTargetDatabase + "_one.dede2nuvok_map LIKE " + kTargetDatabase +
                          ".dede2nuvok_map'")) &&
             empty_target(server, kind);
        read += seconds_of(
            [&] {
                return shell(client(server) + " -N -B -r " + database + " < " + script.string() +
                             " >/dev/null");
            },
            ok);
        write += seconds_of(
            [&] {
                return kind == TargetKind::sqlite
                           ? shell("sqlite3 -bail " + sqlite_file() + " < " + dump.string())
                           : shell(client(server) + " " + kTargetDatabase + " < " + dump.string());
            },
            ok);
        if (!ok || expected.empty() || target_fields(server, kind) != expected)
            state.SkipWithError("the clients' target differs from the one step's");
        state.ResumeTiming();
    }
    const double rounds = static_cast<double>(state.iterations());
    state.counters["one_step_s"] = one / rounds;
    state.counters["read_s"] = read / rounds;
    state.counters["write_s"] = write / rounds;
    state.counters["ratio_to_larger"] = one / std::max(read, write);
    state.counters["ratio_to_sum"] = one / (read + write);
    for (const fs::path& file : {script, dump, fs::path(sqlite_file()), fs::path(sqlite_file() + ".one"),
                                 fs::path(sqlite_file() + ".log"), fs::path(sqlite_file() + ".fields")})
        fs::remove(file);
}

BENCHMARK(BM_OneStepAgainstClients)
    ->ArgsProduct({{0, 1}, {100000, 1000000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
