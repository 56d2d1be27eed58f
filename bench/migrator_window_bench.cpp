// 100,000 articles with ~2 KB bodies listed from a local MariaDB into the
// content staging list by clicking "查询文章" on the real dede_to_sqlite
// window (shown on the offscreen platform, so the list view follows every
// row), and the sort of those rows by clicking "排序".
//
// Server: DEDE_BENCH_MYSQL_HOST/PORT/USER/PASSWORD, by default the sample
// site's server (127.0.0.1:3306, root / mzkq). The database
// dede_bench_window is filled on the first run and reused afterwards.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QPushButton>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "migrator_window/migrator_window.h"
#include "source/staging_layouts.h"

namespace {

constexpr std::size_t kArticles = 100000;
constexpr const char* kDatabase = "dede_bench_window";

std::string setting(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value ? value : fallback;
}

const std::string kHost = setting("DEDE_BENCH_MYSQL_HOST", "127.0.0.1");
const std::string kPort = setting("DEDE_BENCH_MYSQL_PORT", "3306");
const std::string kUser = setting("DEDE_BENCH_MYSQL_USER", "root");
const std::string kPassword = setting("DEDE_BENCH_MYSQL_PASSWORD", "mzkq");

// Feeds a file of SQL to the mariadb client; true when it succeeded.
bool run_client(const std::string& sql_file, const std::string& extra = "") {
    const std::string command = "mariadb --no-defaults --batch --skip-column-names -h" + kHost + " -P" +
                                kPort + " -u" + kUser + " -p" + kPassword + " " + extra + " <" + sql_file;
    return std::system(command.c_str()) == 0;
}

// The site: one article category and kArticles articles, unless already there.
bool prepare_site() {
    const std::string check = "/tmp/dede_bench_window_check_" + std::to_string(getpid()) + ".sql";
    std::ofstream(check) << "SELECT COUNT(*) FROM " << kDatabase << ".dede_addonarticle;\n";
    const bool ready = run_client(check, "2>/dev/null | grep -qx " + std::to_string(kArticles));
    std::remove(check.c_str());
    if (ready) return true;

    const std::string fill = "/tmp/dede_bench_window_fill_" + std::to_string(getpid()) + ".sql";
    {
        std::ofstream out(fill);
        out << "SET NAMES utf8mb4;\nDROP DATABASE IF EXISTS " << kDatabase << ";\nCREATE DATABASE "
            << kDatabase << " CHARACTER SET utf8mb4;\nUSE " << kDatabase << ";\n"
            << std::ifstream(DEDE_FIXTURES "/dedecms/schema.sql").rdbuf()
            << "\nINSERT INTO dede_arctype (id, typename, typedir, channeltype) VALUES (1, '文章', 'a', 1);\n"
               "INSERT INTO dede_archives (id, typeid, channel, click, title, shorttitle, litpic, pubdate, "
               "senddate, keywords, voteid, description, filename) SELECT seq, 1, 1, seq % 997, "
               "CONCAT('文章 ', seq, ' It''s'), '', '/uploads/x.jpg', 1600000000 + seq * 60, "
               "1600000000 + seq * 60, '关键字', 0, '描述 description', '' FROM seq_1_to_"
            << kArticles
            << ";\nINSERT INTO dede_addonarticle (aid, typeid, body) SELECT seq, 1, CONCAT('<p>第', seq, "
               "'篇：', REPEAT('The body of an article, 文章正文。', 55), '</p>') FROM seq_1_to_"
            << kArticles << ";\n";
    }
    const bool filled = run_client(fill);
    std::remove(fill.c_str());
    return filled;
}

// The window as a user leaves it before "查询文章": the bench server, the
// article category, append mode off. Message boxes go to `messages` instead
// of waiting for OK.
std::unique_ptr<dede::MigratorWindow> make_window(std::ostream& messages) {
    auto window = std::make_unique<dede::MigratorWindow>(dede::sqlite_migrator());
    dede::WidgetForm& form = window->form();
    form.set_script_output(&messages);
    for (const auto& [box, text] : {std::pair{"编辑框8", kHost},
                                    {"编辑框13", kPort},
                                    {"编辑框9", kUser},
                                    {"编辑框10", kPassword},
                                    {"编辑框12", std::string(kDatabase)},
                                    {"编辑框14", std::string("1")}})
        form.set_text(box, text);
    window->findChild<QAbstractButton*>(QStringLiteral("选择框4"))->setChecked(false);
    window->show();
    return window;
}

void click(dede::MigratorWindow& window, const char* button) {
    window.findChild<QPushButton*>(QString::fromUtf8(button))->click();
}

long peak_rss_mib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

void BM_WindowListArticles(benchmark::State& state) {
    if (!prepare_site()) return state.SkipWithError("bench server unreachable or not filled");
    std::size_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::ostringstream messages;
        auto window = make_window(messages);
        state.ResumeTiming();
        click(*window, "按钮6");
        rows = window->form().staging_list(dede::kContentList).row_count();
        if (rows != kArticles) state.SkipWithError(("listed " + std::to_string(rows) + " rows").c_str());
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["rows_per_second"] = benchmark::Counter(
        static_cast<double>(rows) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peak_rss_MiB"] = static_cast<double>(peak_rss_mib());
}
BENCHMARK(BM_WindowListArticles)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_WindowSortArticles(benchmark::State& state) {
    if (!prepare_site()) return state.SkipWithError("bench server unreachable or not filled");
    std::ostringstream messages;
    auto window = make_window(messages);
    click(*window, "按钮6");
    dede::StagingList& list = window->form().staging_list(dede::kContentList);
    std::vector<dede::StagingList::Row> shuffled = list.rows();
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    for (auto _ : state) {
        state.PauseTiming();
        list.replace_rows(shuffled);
        state.ResumeTiming();
        click(*window, "按钮15");
    }
    if (list.row_count() != kArticles || list.cell(0, dede::content_col::kItemId) != "1")
        state.SkipWithError("not sorted");
    state.counters["rows_per_second"] =
        benchmark::Counter(static_cast<double>(list.row_count()) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.counters["peak_rss_MiB"] = static_cast<double>(peak_rss_mib());
}
BENCHMARK(BM_WindowSortArticles)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // The real window, off screen: no display needed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
