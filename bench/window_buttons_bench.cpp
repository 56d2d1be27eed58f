// The windows at large sizes, on the real dede_to_sqlite and dede_to_mysql
// windows off screen:
//   - BM_SortAndImport: "排序" then "导入数据到SQLITE" on a content list of
//     DEDE_BENCH_ROWS rows (default 1,000,000) with short bodies; the longest
//     stretch each click kept the window's event loop from running, the
//     import's up to the end of the log box's fill (sort_gap_ms,
//     import_gap_ms), and the peak memory. With DEDE_BENCH_SORT_ONLY set, the
//     scenario stops after the sort.
//   - BM_MysqlImport: "导入NUVOKCMS MYSQL" of such a list of
//     DEDE_BENCH_MYSQL_ROWS rows (default 1,000,000) into the database
//     dede_window_bench_target on the bench server, its table made anew:
//     its longest gap (mysql_import_gap_ms).
//   - BM_ManualPeak: the same two clicks on DEDE_BENCH_BODY_ROWS rows
//     (default 100,000) with ~2 KB bodies: the peak memory against the
//     memory of the filled list alone.
//   - BM_RefreshLog: "刷新记录" after DEDE_BENCH_ROWS log lines (what the end
//     of an import of that many rows shows): its longest gap.
//   - BM_PageRun: a page "整站迁移" run of DEDE_BENCH_PAGE_ARTICLES articles
//     (default 100,000) into SQLite, through the scripted mode (the window
//     never shown, as `--script` runs it) and in the shown window (an event
//     loop that blocks), four runs in the order window, scripted, scripted,
//     window so that neither mode always runs on a warmer machine: the
//     processor time of each mode's runs from the click to the run's end
//     (scripted_cpu_s, window_cpu_s), their ratio, the part of it spent on
//     the window's own thread (the rest is the run's worker, the same in both
//     modes), and the page's peak memory.
//   - BM_PagePeak: one page run in the window of DEDE_BENCH_PEAK_ARTICLES
//     articles (default 1,000,000): the page's peak memory.
// The page reads the DedeCMS database named by bench_database.h's
// site_database (dede_bench at 100,000, dede_bench_site_1000000 for a
// million: the copies the site benchmarks share), or DEDE_BENCH_PAGE_DATABASE;
// a database that holds another count is filled again, so name only one of
// that size.
// Each gap comes with an *_own_gap_ms: the same gap less the time the
// window's thread stood ready to run while the processors ran other work
// (/proc/thread-self/schedstat), which on a loaded machine tells the code's
// own hold on the window from the machine's.
// Each scenario runs in a child process of its own (this program, started
// again with the word "scenario"), so its peak memory and processor time are
// its own. The page and the MySQL import need the bench server of
// bench_database.h.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <mysql.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench_database.h"
#include "common/execution_log.h"
#include "migrator_window/migrator_window.h"
#include "source/staging_layouts.h"
#include "sqlite_target/schema_scripts.h"
#include "window_common/script_runner.h"

extern char** environ;

namespace {

long env_number(const char* name, long fallback) {
    const char* value = std::getenv(name);
    return value ? std::atol(value) : fallback;
}

const std::string kTarget = "/tmp/dede_window_bench_" + std::to_string(getpid()) + ".db";
// The MySQL window's target database, made again for each run.
const std::string kMysqlTarget = "dede_window_bench_target";

// A NuvokCMS SQLite file with empty tables.
void prepare_sqlite_target(const std::string& file) {
    std::filesystem::remove(file);
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    for (std::string_view script :
         {dede::sqlite_target::category_reset_script(), dede::sqlite_target::content_reset_script()})
        sqlite3_exec(db, std::string(script).c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

long target_rows(const std::string& file) {
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    long rows = -1;
    sqlite3_open(file.c_str(), &db);
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM zq_content", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        rows = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

// The processor time of the calling thread (the window's).
double thread_cpu_s() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

long current_rss_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// The longest time between two turns of the window's event loop while it
// lives, and the longest such time less what the window's thread spent
// ready to run but waiting for a processor: the part the code itself holds.
class GapProbe {
public:
    GapProbe() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(2);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        waited_ns_ = waited_ns();
        since_.start();
        timer_.start();
    }
    double longest_ms() { return static_cast<double>(std::max(longest_, since_.elapsed())); }
    double longest_own_ms() const { return own_ns_ / 1e6; }

private:
    // The window's thread's time spent waiting on a run queue.
    static long long waited_ns() {
        std::ifstream stat("/proc/thread-self/schedstat");
        long long on_processor = 0, waited = 0;
        stat >> on_processor >> waited;
        return waited;
    }
    void tick() {
        const qint64 gap_ns = since_.nsecsElapsed();
        since_.restart();
        const long long waited = waited_ns();
        longest_ = std::max(longest_, gap_ns / 1000000);
        own_ns_ = std::max(own_ns_, gap_ns - (waited - waited_ns_));
        waited_ns_ = waited;
    }

    QTimer timer_;
    QElapsedTimer since_;
    qint64 longest_ = 0;
    long long own_ns_ = 0;
    long long waited_ns_ = 0;
};

struct Window {
    std::ostringstream messages;
    dede::ExecutionLog log;
    std::unique_ptr<dede::MigratorWindow> window;

    // The scripted mode never shows the window.
    explicit Window(bool shown = true, const dede::MigratorVariant& variant = dede::sqlite_migrator())
        : window(std::make_unique<dede::MigratorWindow>(variant, log)) {
        window->form().set_script_output(&messages);
        if (shown) window->show();
        QCoreApplication::processEvents();
    }
    void click(const char* button) {
        window->findChild<QAbstractButton*>(QString::fromUtf8(button))->click();
    }
};

// `rows` content rows, ids shuffled, each body `body_bytes` long.
void fill_content_list(dede::StagingList& list, long rows, std::size_t body_bytes) {
    std::vector<long> ids(static_cast<std::size_t>(rows));
    std::iota(ids.begin(), ids.end(), 1);
    std::shuffle(ids.begin(), ids.end(), std::mt19937(7));
    const std::string body = std::string(body_bytes, 'x');
    for (long id : ids) {
        const std::size_t row = list.add_row();
        const std::string text = std::to_string(id);
        list.set_cell(row, dede::content_col::kTitle, "第" + text + "篇 It's news");
        list.set_cell(row, dede::content_col::kBody, body);
        list.set_cell(row, dede::content_col::kTime, "2023-11-14 22:13:20");
        list.set_cell(row, dede::content_col::kItemId, text);
        list.set_cell(row, dede::content_col::kCategoryId, "1");
    }
}

// The sort and the import of the content list; prints their gaps.
int sort_and_import(long rows, std::size_t body_bytes) {
    Window w;
    dede::WidgetForm& form = w.window->form();
    dede::StagingList& list = form.staging_list(dede::kContentList);
    fill_content_list(list, rows, body_bytes);
    std::cout << "list_rss_kib=" << current_rss_kib() << "\n";
    prepare_sqlite_target(kTarget);
    for (const auto& [box, text] :
         {std::pair{"编辑框7", kTarget}, {"编辑框14", "1"}, {"编辑框15", "2"}, {"编辑框16", "zq"}})
        form.set_text(box, text);
    {
        GapProbe probe;
        w.click("按钮15");
        std::cout << "sort_gap_ms=" << probe.longest_ms() << "\nsort_own_gap_ms=" << probe.longest_own_ms()
                  << "\n";
    }
    if (list.cell(0, dede::content_col::kItemId) != "1") return 1;
    if (std::getenv("DEDE_BENCH_SORT_ONLY")) return 0;
    {
        GapProbe probe;
        w.click("按钮8");
        w.window->form().wait_for_background_work();  // the log box's fill
        std::cout << "import_gap_ms=" << probe.longest_ms()
                  << "\nimport_own_gap_ms=" << probe.longest_own_ms() << "\n";
    }
    std::filesystem::remove(kTarget);
    return w.messages.str().find("执行完成了") == std::string::npos;
}

// "导入NUVOKCMS MYSQL" of the same list into kMysqlTarget on the bench server;
// prints its gap.
int mysql_import(long rows) {
    const dede::bench::Server server;
    {
        MYSQL* mysql = mysql_init(nullptr);
        const std::string sql = "CREATE DATABASE IF NOT EXISTS " + kMysqlTarget + " CHARACTER SET utf8";
        const bool made =
            mysql_real_connect(mysql, server.host.c_str(), server.user.c_str(), server.password.c_str(),
                               nullptr, static_cast<unsigned>(std::stoi(server.port)), nullptr, 0) &&
            mysql_real_query(mysql, sql.data(), sql.size()) == 0;
        mysql_close(mysql);
        if (!made) return 1;
    }
    Window w(true, dede::mysql_migrator());
    dede::WidgetForm& form = w.window->form();
    fill_content_list(form.staging_list(dede::kContentList), rows, 100);
    for (const auto& [box, text] : {std::pair{"编辑框19", server.host},
                                    {"编辑框24", server.port},
                                    {"编辑框20", server.user},
                                    {"编辑框21", server.password},
                                    {"编辑框22", kMysqlTarget},
                                    {"编辑框14", std::string("1")},
                                    {"编辑框15", std::string("2")},
                                    {"编辑框16", std::string("zq")}})
        form.set_text(box, text);
    w.click("按钮19");  // the content table made anew
    {
        GapProbe probe;
        w.click("按钮17");
        form.wait_for_background_work();
        std::cout << "mysql_import_gap_ms=" << probe.longest_ms()
                  << "\nmysql_import_own_gap_ms=" << probe.longest_own_ms() << "\n";
    }
    return w.messages.str().find("执行完成了") == std::string::npos;
}

int refresh_log(long lines) {
    Window w;
    for (long i = 0; i < lines; ++i)
        w.log.prepend("新增1条数据成功。原数据ID为：" + std::to_string(i) + "执行时间：");
    GapProbe probe;
    w.click("按钮22");
    std::cout << "refresh_gap_ms=" << probe.longest_ms() << "\nrefresh_own_gap_ms=" << probe.longest_own_ms()
              << "\n";
    return w.window->form().text("执行记录").empty();
}

int page_run(long articles, bool scripted) {
    const dede::bench::Server server;
    const std::string database =
        dede::bench::env_or("DEDE_BENCH_PAGE_DATABASE", dede::bench::site_database(articles).c_str());
    dede::bench::prepare_database(server, database, static_cast<int>(articles));
    prepare_sqlite_target(kTarget);
    Window w(!scripted);
    dede::WidgetForm& form = w.window->form();
    for (const auto& [box, text] : {std::pair{"编辑框8", server.host},
                                    {"编辑框13", server.port},
                                    {"编辑框9", server.user},
                                    {"编辑框10", server.password},
                                    {"编辑框12", database},
                                    {"编辑框7", kTarget}})
        form.set_text(box, text);
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const double thread_before = thread_cpu_s();
    if (scripted) {
        std::istringstream script("click 开始迁移\n");
        std::ostringstream err;
        if (dede::run_script(script, form, w.messages, err).exit_status != 0) return 1;
    } else {
        w.click("开始迁移");
        while (form.background_work()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    std::cout << "run_cpu_s="
              << seconds(after.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_utime) -
                     seconds(before.ru_stime)
              << "\nwindow_thread_cpu_s=" << thread_cpu_s() - thread_before << "\n";
    const long written = target_rows(kTarget);
    for (const char* beside : {"", ".log", ".dede2nuvok-lock"}) std::filesystem::remove(kTarget + beside);
    return written == articles ? 0 : 1;
}

int run_scenario(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const std::string name = argv[2];
    const long size = std::atol(argv[3]);
    if (name == "sort_and_import") return sort_and_import(size, 100);
    if (name == "manual_peak") return sort_and_import(size, 2000);
    if (name == "mysql_import") return mysql_import(size);
    if (name == "refresh") return refresh_log(size);
    if (name == "page_scripted") return page_run(size, true);
    if (name == "page_window") return page_run(size, false);
    return 2;
}

// What a scenario printed, its peak memory and processor time; false when it failed.
struct ChildRun {
    std::map<std::string, double> figures;
    double peak_mib = 0;
    double cpu_s = 0;
};
bool run_child(const std::string& scenario, long size, ChildRun& run) {
    const std::string out_file = "/tmp/dede_window_bench_out_" + std::to_string(getpid());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string word = "scenario", size_text = std::to_string(size), name = scenario;
    char* args[] = {self.data(), word.data(), name.data(), size_text.data(), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, self.c_str(), &actions, nullptr, args, environ) != 0) return false;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    run.peak_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;
    run.cpu_s = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    std::ifstream in(out_file);
    std::string line;
    while (std::getline(in, line)) {
        const auto equals = line.find('=');
        if (equals != std::string::npos)
            run.figures[line.substr(0, equals)] = std::atof(line.c_str() + equals + 1);
    }
    std::filesystem::remove(out_file);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One run of `scenario` on `size` (counted as `unit`), its figures and peak memory.
ChildRun run_once(benchmark::State& state, const char* scenario, long size, const char* failure,
                  const char* unit) {
    ChildRun run;
    for (auto _ : state)
        if (!run_child(scenario, size, run)) state.SkipWithError(failure);
    for (const auto& [name, value] : run.figures) state.counters[name] = value;
    state.counters["peak_rss_MiB"] = run.peak_mib;
    state.counters[unit] = static_cast<double>(size);
    return run;
}

void BM_SortAndImport(benchmark::State& state) {
    run_once(state, "sort_and_import", env_number("DEDE_BENCH_ROWS", 1000000), "sort or import failed",
             "rows");
}
BENCHMARK(BM_SortAndImport)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_MysqlImport(benchmark::State& state) {
    run_once(state, "mysql_import", env_number("DEDE_BENCH_MYSQL_ROWS", 1000000),
             "import failed (bench server?)", "rows");
}
BENCHMARK(BM_MysqlImport)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_ManualPeak(benchmark::State& state) {
    ChildRun run = run_once(state, "manual_peak", env_number("DEDE_BENCH_BODY_ROWS", 100000),
                            "sort or import failed", "rows");
    state.counters["list_rss_MiB"] = run.figures["list_rss_kib"] / 1024.0;
}
BENCHMARK(BM_ManualPeak)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_RefreshLog(benchmark::State& state) {
    run_once(state, "refresh", env_number("DEDE_BENCH_ROWS", 1000000), "the log box stayed empty", "lines");
}
BENCHMARK(BM_RefreshLog)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_PageRun(benchmark::State& state) {
    const long articles = env_number("DEDE_BENCH_PAGE_ARTICLES", 100000);
    std::map<std::string, double> cpu, window_thread, peak;
    for (auto _ : state) {
        for (const char* mode : {"window", "scripted", "scripted", "window"}) {
            ChildRun run;
            if (!run_child(std::string("page_") + mode, articles, run)) {
                state.SkipWithError("page run failed (bench server?)");
                return;
            }
            cpu[mode] += run.figures["run_cpu_s"];
            window_thread[mode] += run.figures["window_thread_cpu_s"];
            peak[mode] = std::max(peak[mode], run.peak_mib);
        }
    }
    for (const char* mode : {"window", "scripted"}) {
        const std::string name = mode;
        state.counters[name + "_cpu_s"] = cpu[name];
        state.counters[name + "_thread_cpu_s"] = window_thread[name];
        state.counters[name + "_peak_rss_MiB"] = peak[name];
    }
    state.counters["scripted_per_window_cpu"] = cpu["scripted"] / cpu["window"];
    state.counters["articles"] = static_cast<double>(articles);
}
BENCHMARK(BM_PageRun)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_PagePeak(benchmark::State& state) {
    run_once(state, "page_window", env_number("DEDE_BENCH_PEAK_ARTICLES", 1000000),
             "page run failed (bench server?)", "articles");
}
BENCHMARK(BM_PagePeak)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "scenario") return run_scenario(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
