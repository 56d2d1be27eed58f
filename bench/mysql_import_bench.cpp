// Content import into a NuvokCMS MySQL database: 100,000 articles with ~2 KB
// bodies through "导入NUVOKCMS MYSQL" (one INSERT per row, the server's
// warnings read after each), beside the time the mariadb command-line client
// takes to run the same INSERT statements from a file.
//
// Server: DEDE_BENCH_MYSQL_HOST/PORT/USER/PASSWORD, by default the sample
// site's server (127.0.0.1:3306, root / mzkq). The database nuvok_bench is
// made again for every run.

#include <benchmark/benchmark.h>
#include <mysql.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include "mysql_target/mysql_operations.h"
#include "mysql_target/value_literal.h"
#include "source/staging_layouts.h"
#include "support/memory_form.h"
#include "target_rows/content_rows.h"

namespace {

using namespace dede;

// Sets both the rows make_form() builds and the rows counted in the two rates, so they stay in
// step.
constexpr std::size_t kArticles = 100'000;
constexpr const char* kDatabase = "nuvok_bench";

// Falls back only when the variable is unset. A variable set to nothing stays an empty string, and
// an empty port then makes std::stoi throw in create_database().
std::string setting(const char* name, const char* otherwise) {
    const char* value = std::getenv(name);
    return value ? value : otherwise;
}

const std::string kHost = setting("DEDE_BENCH_MYSQL_HOST", "127.0.0.1");
const std::string kPort = setting("DEDE_BENCH_MYSQL_PORT", "3306");
const std::string kUser = setting("DEDE_BENCH_MYSQL_USER", "root");
const std::string kPassword = setting("DEDE_BENCH_MYSQL_PASSWORD", "mzkq");

// Connects without naming a database, since nuvok_bench may not exist yet. An existing one is kept
// with its tables; the content table is renewed by reset_content_table() before each timed pass.
void create_database() {
    MYSQL* mysql = mysql_init(nullptr);
    const std::string sql = std::string("CREATE DATABASE IF NOT EXISTS ") + kDatabase + " CHARACTER SET utf8";
    const bool ok = mysql_real_connect(mysql, kHost.c_str(), kUser.c_str(), kPassword.c_str(), nullptr,
                                       static_cast<unsigned>(std::stoi(kPort)), nullptr, 0) &&
                    mysql_real_query(mysql, sql.data(), sql.size()) == 0;
    // The message is copied before the handle is closed, as mysql_error() points into the handle.
    // Throwing comes after the close, so a failed connection or query still frees it.
    const std::string error = mysql_error(mysql);
    mysql_close(mysql);
    if (!ok) throw std::runtime_error("bench server: " + error);
}

// Articles as the content query lists them: Chinese text, markup and an
// apostrophe in a body of about 2 KB (quote-doubled), download links of
// software that fit their column.
testing::MemoryForm make_form() {
    testing::MemoryForm form;
    form.add_list(std::string(kContentList), content_list_columns());
    // The code "cn", the two category lists and the two ticked boxes have counterparts written out
    // in BM_MariadbClientSameInserts. Change both places together, or the two benchmarks stop
    // running the same statements.
    form.texts = {{"编辑框19", kHost},     {"编辑框20", kUser},     {"编辑框21", kPassword},
                  {"编辑框22", kDatabase}, {"编辑框24", kPort},     {"编辑框16", "cn"},
                  {"编辑框14", "1,2,3"},   {"编辑框15", "11,12,13"}};
    form.checks = {{"选择框2", true}, {"选择框3", true}};
    // size() counts bytes, not characters: the opening has 9 and each added piece 57 in UTF-8, so
    // 35 pieces give 9 + 1995 = 2004 bytes.
    std::string body = "<p>It''s ";
    while (body.size() < 2000) body += "织梦的文章正文，<em>迁移</em>到新的站点。";
    StagingList& list = form.staging_list(kContentList);
    for (std::size_t item = 1; item <= kArticles; ++item) {
        const std::string id = std::to_string(item);
        // The position of a cell is its column in content_list_columns(), so the order matters and
        // empty cells must stay. The category cycles within the paired list "1,2,3": item 1 gets
        // 2, item 2 gets 3, item 3 gets 1.
        const std::vector<std::string> cells{std::to_string(1 + item % 3),
                                             "标题 " + id,
                                             body,
                                             "织梦,迁移",
                                             "摘要 " + id,
                                             "",
                                             "/uploads/" + id + ".jpg",
                                             "2020-01-02 03:04:05",
                                             id,
                                             "2021-06-07 08:09:10",
                                             "/soft/" + id + ".zip",
                                             std::to_string(item % 500),
                                             "",
                                             ""};
        const std::size_t row = list.add_row();
        for (std::size_t column = 0; column < cells.size(); ++column)
            list.set_cell(row, column, cells[column]);
    }
    return form;
}

void BM_ImportContent(benchmark::State& state) {
    create_database();
    testing::MemoryForm form = make_form();
    for (auto _ : state) {
        state.PauseTiming();
        // Outside the timing, so each pass imports into a fresh table and not on top of the
        // previous pass's rows.
        mysql_target::reset_content_table(form);
        state.ResumeTiming();
        mysql_target::import_content(form);
    }
    // The log is searched once, after the loop, so a failure in any pass that is logged with this
    // word marks the whole benchmark as an error.
    if (form.log().text().find("失败") != std::string::npos) state.SkipWithError("a row failed");
    state.counters["rows_per_second"] =
        benchmark::Counter(static_cast<double>(kArticles) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
// Wall-clock time, because the server works in another process and this one's CPU time would leave
// that out.
BENCHMARK(BM_ImportContent)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The INSERT statements of the import, written by the same row building, run
// by the mariadb client from a file.
void BM_MariadbClientSameInserts(benchmark::State& state) {
    create_database();
    testing::MemoryForm form = make_form();
    const std::string file = "/tmp/nuvok_bench_inserts_" + std::to_string(getpid()) + ".sql";
    {
        // The inner block closes the stream, which flushes the last statements to disk before the
        // client reads the file.
        std::ofstream out(file, std::ios::binary);
        // An empty sql_mode turns strict mode off: a value too long for its column is cut with a
        // warning. In strict mode it would be an error, at which the client stops.
        out << "SET NAMES utf8mb4;\nSET SESSION sql_mode = '';\n";
        const StagingList& list = form.staging_list(kContentList);
        // One pairing object serves the whole list. Rows go through it in list order, next_row()
        // before code(), and a row without a code gets an empty string.
        CategoryPairing pairing("1,2,3", "11,12,13");
        for (std::size_t row = 0; row < list.row_count(); ++row) {
            pairing.next_row(list.cell(row, content_col::kCategoryId));
            ContentRowSettings settings{"cn", pairing.code().value_or(""), true, true, "", ""};
            out << insert_statement(content_row(list, row, settings), mysql_target::value_literal) << ";\n";
        }
    }
    // The password is joined to -p without a space, as the client would read a separate word as
    // the database name. --no-defaults has to come first and keeps option files from changing the
    // run.
    const std::string command = "mariadb --no-defaults -h" + kHost + " -P" + kPort + " -u" + kUser + " -p" +
                                kPassword + " " + kDatabase + " <" + file;
    for (auto _ : state) {
        state.PauseTiming();
        mysql_target::reset_content_table(form);
        state.ResumeTiming();
        // The timed part includes starting the client and connecting, besides the INSERTs; writing
        // the file is not in it.
        if (std::system(command.c_str()) != 0) state.SkipWithError("mariadb client failed");
    }
    // Removed only after the loop, since every iteration reads the same file.
    std::remove(file.c_str());
    state.counters["rows_per_second"] =
        benchmark::Counter(static_cast<double>(kArticles) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
// Same unit, iteration count and clock as BM_ImportContent, so the two rows_per_second figures can
// be set side by side.
BENCHMARK(BM_MariadbClientSameInserts)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
