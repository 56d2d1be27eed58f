// Content import into a fresh SQLite file, beside two references on the same
// rows: (a) one autocommitted literal statement per row, the way a
// statement-at-a-time writer works, and (b) a bare prepared INSERT per row in
// one transaction, the practical limit. Compare the rows/s of the three.
//
// The import and (b) write 100,000 articles with ~2 KB bodies; (a) syncs the
// file once per row (milliseconds each), so it writes the first
// kLiteralRows rows only and its rate stands for the whole run.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "common/text.h"
#include "source/staging_layouts.h"
#include "sqlite_target/schema_scripts.h"
#include "sqlite_target/sqlite_operations.h"
#include "support/memory_form.h"
#include "target_rows/content_rows.h"

namespace {

using namespace dede;

// Feeds one shared in-memory list of articles to three SQLite writers and reports rows per second
// for each. content_list builds the rows once, and each iteration gets a FreshFile with empty
// tables. The timer is paused while the file is made, so the figures centre on the writing. The
// import runs through a form as the application's operation does, while the other two call SQLite
// directly.
constexpr std::size_t kArticles = 100'000;
constexpr std::size_t kLiteralRows = 1'000;

// A body of about 2 KB: Chinese text, markup and an apostrophe, doubled as
// the content queries leave it.
std::string article_body(std::size_t n) {
    // size() counts bytes, three for each of these Chinese characters in UTF-8, so the loop stops
    // a little past 2,000 bytes. Doubling comes last and adds one byte, turning "It's" into
    // "It''s".
    std::string body = "<p>第" + std::to_string(n) + "篇 It's ";
    while (body.size() < 2000) body += "织梦内容迁移到新站点，<b>保持</b>原有的文字与图片。";
    return double_single_quotes(body);
}

// Built on the first call and kept for the life of the process. The benchmarks call it before
// their loops, so building the 100,000 rows is not timed, and they share it read-only.
const StagingList& content_list() {
    static const StagingList list = [] {
        StagingList rows(content_list_columns());
        for (std::size_t n = 1; n <= kArticles; ++n) {
            const std::size_t row = rows.add_row();
            using namespace content_col;
            // Category ids run from 1 to 20: row 1 gets 2, row 19 gets 20, row 20 gets 1. The
            // pairings used below name only 1 to 5, so 75,000 rows lie outside them, and the
            // import is still expected to write those.
            rows.set_cell(row, kCategoryId, std::to_string(1 + n % 20));
            rows.set_cell(row, kTitle, "文章标题 " + std::to_string(n));
            rows.set_cell(row, kBody, article_body(n));
            rows.set_cell(row, kKeywords, "织梦,迁移");
            rows.set_cell(row, kDescription, "描述 " + std::to_string(n));
            rows.set_cell(row, kThumbnail, "/uploads/thumb" + std::to_string(n) + ".jpg");
            rows.set_cell(row, kTime, "2020-01-02 03:04:05");
            rows.set_cell(row, kItemId, std::to_string(n));
            rows.set_cell(row, kUpdateTime, "2021-06-07 08:09:10");
            // Clicks run from 0 to 299, so zero occurs too, as at row 300.
            rows.set_cell(row, kClicks, std::to_string(n % 300));
            rows.set_cell(row, kFilename, "");
        }
        return rows;
    }();
    return list;
}

// A fresh target file with the NuvokCMS tables, removed when it goes.
class FreshFile {
public:
    FreshFile() {
        path_ = (std::filesystem::temp_directory_path() /
                 ("sqlite-import-bench-" + std::to_string(::getpid()) + ".db"))
                    .string();
        // The path is the same for each object in this process, so only one may exist at a time.
        // Removing a file that does not exist is no error.
        std::filesystem::remove(path_);
        sqlite3* db = nullptr;
        sqlite3_open(path_.c_str(), &db);
        // sqlite3_exec needs zero-terminated text, hence the std::string around each script.
        sqlite3_exec(db, std::string(sqlite_target::category_reset_script()).c_str(), nullptr, nullptr,
                     nullptr);
        sqlite3_exec(db, std::string(sqlite_target::content_reset_script()).c_str(), nullptr, nullptr,
                     nullptr);
        sqlite3_close(db);
    }
    ~FreshFile() {
        std::filesystem::remove(path_);
        // SQLite keeps its rollback journal beside the database under this suffix; one can remain
        // when a transaction did not finish.
        std::filesystem::remove(path_ + "-journal");
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Opens a connection of its own, so it counts only rows that the writer has committed.
std::int64_t count_rows(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "select count(*) from zq_content", -1, &s, nullptr);
    sqlite3_step(s);
    const std::int64_t count = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(db);
    return count;
}

void import_content(benchmark::State& state) {
    const StagingList& rows = content_list();
    for (auto _ : state) {
        state.PauseTiming();
        FreshFile file;
        testing::MemoryForm form;
        // The form receives a copy of the rows, made while the timer is paused, so the import
        // cannot alter the shared list.
        form.lists.emplace(std::string(kContentList), rows);
        form.texts = {{"编辑框7", file.path()},
                      {"编辑框14", "1,2,3,4,5"},
                      {"编辑框15", "11,12,13,14,15"},
                      {"编辑框16", "cn"}};
        form.checks = {{"选择框2", true}};
        state.ResumeTiming();
        sqlite_target::import_content(form);
        state.PauseTiming();
        // The check runs with the timer stopped, so counting 100,000 rows does not weigh on the
        // import.
        if (count_rows(file.path()) != static_cast<std::int64_t>(kArticles))
            state.SkipWithError("rows missing");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kArticles));
}

void literal_autocommit_statements(benchmark::State& state) {
    const StagingList& rows = content_list();
    // Quotes a value for SQL text: It's becomes 'It''s'.
    const auto literal = [](std::string_view v) { return "'" + double_single_quotes(v) + "'"; };
    for (auto _ : state) {
        state.PauseTiming();
        FreshFile file;
        sqlite3* db = nullptr;
        // Without the create flag, a missing file makes the open fail instead of producing an
        // empty database without tables.
        sqlite3_open_v2(file.path().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        // The pairing keeps state from row to row, so each iteration starts a new one.
        CategoryPairing pairing("1,2,3,4,5", "11,12,13,14,15");
        state.ResumeTiming();
        for (std::size_t row = 0; row < kLiteralRows; ++row) {
            // Must come before code(), which answers for the row just passed; a row without a code
            // gets an empty string.
            pairing.next_row(rows.cell(row, content_col::kCategoryId));
            const ContentRowSettings settings{"cn", pairing.code().value_or(""), false, true, "", ""};
            const std::string sql = insert_statement(content_row(rows, row, settings), literal);
            // No transaction is open, so SQLite commits each statement by itself, and it also
            // parses the SQL text anew for each row.
            if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
                state.SkipWithError("insert");
        }
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    // Counts the 1,000 rows really written, which makes the rate comparable with the runs of
    // 100,000.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kLiteralRows));
}

void bare_prepared_loop(benchmark::State& state) {
    const StagingList& rows = content_list();
    for (auto _ : state) {
        state.PauseTiming();
        FreshFile file;
        state.ResumeTiming();
        // Opening, preparing, committing and closing are all inside the timed part, not just the
        // inserts.
        sqlite3* db = nullptr;
        sqlite3_open_v2(file.path().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        // Values that are the same for all rows are written into the statement, leaving 14
        // placeholders. Their order must match the columns array below.
        sqlite3_prepare_v2(
            db,
            "insert into zq_content (acode,scode,subscode,title,titlecolor,subtitle,filename,author,"
            "source,outlink,date,ico,pics,content,tags,enclosure,keywords,description,sorting,status,"
            "istop,isrecommend,isheadline,visits,likes,oppose,create_user,update_user,create_time,"
            "update_time) values ('cn',?,'',?,'#333333',?,?,'admin','本站','',?,?,?,?,'',?,?,?,"
            "'255','1','0','0','0',?,'0','0','admin','admin',?,?)",
            -1, &insert, nullptr);
        for (std::size_t row = 0; row < kArticles; ++row) {
            using namespace content_col;
            // One entry per placeholder, in order. kUpdateTime appears twice because it fills both
            // date and update_time, while kTime fills create_time. The category id goes into scode
            // as it stands, without a pairing.
            const std::size_t columns[] = {kCategoryId,  kTitle,    kSubtitle, kFilename,  kUpdateTime,
                                           kThumbnail,   kPictures, kBody,     kDownload,  kKeywords,
                                           kDescription, kClicks,   kTime,     kUpdateTime};
            // SQLite numbers its parameters from 1, not 0.
            int index = 1;
            for (std::size_t column : columns) {
                const std::string& text = rows.cell(row, column);
                // SQLITE_STATIC makes SQLite use the text in place without copying it. That holds
                // because the shared list outlives the statement and is not changed.
                sqlite3_bind_text(insert, index++, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
            }
            if (sqlite3_step(insert) != SQLITE_DONE) state.SkipWithError("insert");
            // A statement must be reset before new values can be bound. The old bindings survive
            // the reset, but the next row overwrites all 14.
            sqlite3_reset(insert);
        }
        // Finalizing comes before closing, since sqlite3_close refuses while a statement is still
        // open. The commit must also precede the close, or the rows would be rolled back.
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kArticles));
}

BENCHMARK(import_content)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
// One iteration is enough here, as it already makes 1,000 separate commits.
BENCHMARK(literal_autocommit_statements)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(bare_prepared_loop)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
