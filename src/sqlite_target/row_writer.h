#pragma once
// Runs a writer's statements, one staging row at a time, fast: the rows go in
// large transactions without a savepoint each. When a row fails, its
// transaction is rolled back and its rows written again one by one, each in a
// savepoint, so that the failing row fails alone and the rows around it are
// written. Log lines are written once their rows are committed, so a success
// line never names a row that a failed commit took back.

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "sqlite_target/sqlite_file.h"
#include "target_rows/target_row.h"
#include "target_rows/write_counts.h"

namespace dede {
class ExecutionLog;
}

namespace dede::sqlite_target {

// When a writer commits: after `rows` rows, or once the rows kept for a
// second try hold `bytes` of values, or `time` after its transaction began
// (zero: no limit by time), whichever comes first.
struct CommitPolicy {
    std::size_t rows;
    std::size_t bytes;
    std::chrono::milliseconds time;
};
// The buttons commit every 1000 rows, as they always did.
inline constexpr CommitPolicy kButtonCommits{1000, std::size_t(64) << 20, std::chrono::milliseconds(0)};
// The whole-site run: few commits, and no more than a second of work lost to a crash.
inline constexpr CommitPolicy kRunCommits{10000, std::size_t(16) << 20, std::chrono::milliseconds(1000)};

// The log lines of the writers.
inline constexpr RowLogTexts kDataLog{
    "新增1条数据成功。原数据ID为：",
    "新增1条数数失败，请尝试phpstudy2018，关杀毒，降低mysql版本到5.5以下。原数据ID为："};
inline constexpr RowLogTexts kCategoryLog{
    "新增1条分类成功。原分类ID为：",
    "新增1条分类失败，请尝试phpstudy2018，关杀毒，降低mysql版本到5.5以下。原分类ID为："};
inline constexpr RowLogTexts kTagLog{
    "更新1条tags成功。原数据ID为：",
    "更新1条tags失败，请尝试phpstudy2018，关杀毒，降低mysql版本到5.5以下。原数据ID为："};

// What stands for a bound value in a statement text (a ValueText): "?".
std::string parameter_marker(std::string_view value);

class RowWriter {
public:
    RowWriter(TargetFile& file, ExecutionLog& log, RowLogTexts texts, CommitPolicy policy = kButtonCommits);
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;
    // Commits what is left and writes its log lines.
    ~RowWriter() { finish(); }

    // Whether the row is written (its transaction may still be lost at the
    // commit); when not, error() holds SQLite's words.
    // (No [[nodiscard]]: the outcome is also told by on_settled() and counts().)
    bool write(const PlannedRow& row);
    const std::string& error() const { return error_; }
    void finish();
    // The rows whose lines are written so far (all of them after finish()).
    const WriteCounts& counts() const { return counts_; }
    // Hears each row's final outcome, in row order, when its line is written
    // (its batch committed or lost): whether it is written, and if not,
    // SQLite's words (a lost batch's rows get the words of what lost it).
    using SettledListener = std::function<void(bool written, const std::string& error)>;
    void on_settled(SettledListener listener) { settled_ = std::move(listener); }
    // Asked before each commit: why the batch must not be committed (the
    // run's lock is lost), which then rolls it back and fails its rows;
    // empty to commit.
    using CommitCheck = std::function<std::string()>;
    void check_before_commit(CommitCheck check) { commit_check_ = std::move(check); }

private:
    struct Outcome {
        std::string log_line;  // set for a skipped row, or a row with a line of its own
        std::string log_id;
        bool ok = false;
        std::string error{};  // SQLite's words, when not written
    };

    [[nodiscard]] bool begin_batch();
    // The row and its map entry, in the open transaction; a row that fails
    // with a line of its own puts that line in `outcome`. `broke` tells a
    // statement that failed (the transaction may hold half of the row).
    [[nodiscard]] bool run_row(const PlannedRow& row, Outcome& outcome, bool& broke);
    // Each gives whether the row is written.
    [[nodiscard]] bool run(const InsertRow& row, Outcome& outcome, bool& broke);
    [[nodiscard]] bool run(const UpdateRow& row, Outcome& outcome, bool& broke);
    [[nodiscard]] bool run(const RewriteRow& row, Outcome& outcome, bool& broke);
    [[nodiscard]] bool run(const SkippedRow&, Outcome&, bool&) { return false; }
    // A row's map entry, with the fingerprint of the row as just written.
    [[nodiscard]] bool run_entry(const MapEntry& entry, std::int64_t inserted_id, bool& broke);
    // Rolls the batch back and writes its rows again, each in a savepoint,
    // then commits them.
    void write_again_row_by_row();
    // The savepoint statements, prepared once.
    Statement& cached(std::string_view sql);
    // The statement of a row's shape, prepared on its first row.
    Statement& shaped(std::string_view table, std::span<const std::string_view> names,
                      const std::function<std::string()>& sql);
    [[nodiscard]] bool batch_full() const;
    void end_batch();
    // Fails every row of the batch; `error` says why.
    void lose_batch(const std::string& error);
    void flush_log();

    TargetFile& file_;
    ExecutionLog& log_;
    std::string error_;
    RowLogTexts texts_;
    std::map<std::string, Statement, std::less<>> statements_;
    // The statement of each row shape (table and column names) met so far, so
    // that a row finds its statement by comparing names, not by writing its text.
    struct Shape {
        std::string table;
        std::vector<std::string> names;
        std::string sql;
        Statement statement;
    };
    std::vector<Shape> shapes_;
    std::vector<Outcome> pending_;
    // The rows of the open batch, for a second try one by one.
    std::vector<PlannedRow> batch_;
    std::size_t batch_bytes_ = 0;
    std::chrono::steady_clock::time_point batch_began_{};
    WriteCounts counts_;
    SettledListener settled_;
    CommitCheck commit_check_;
    CommitPolicy policy_;
    bool last_ok_ = false;       // the outcome of the last row written again
    bool batch_open_ = false;    // a transaction of this writer is open
    bool batch_failed_ = false;  // the batch could not begin: its rows fail
};

}  // namespace dede::sqlite_target
