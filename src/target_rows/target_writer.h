#pragma once
// The one writer the whole-site run drives, whichever the target: open,
// write a planned row, commit, close, and the questions a resumed run asks
// ("which of these are already there"). The SQLite and MySQL targets
// implement it over the same row cores their buttons use, so a row written
// by the run and by a button is the same row with the same log lines.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "target_rows/run_lock.h"
#include "target_rows/target_row.h"

namespace dede {

struct RowOutcome {
    bool written = false;
    std::string error;                 // the database's words, when not written
    std::vector<std::string> columns;  // the columns the server cut, when written
};

// What a statement's rows look like when read back: every value as text.
using TextRows = std::vector<std::vector<std::string>>;

// Which button's log lines a row gets.
// `other`: a row of the run's other tables (members, comments, messages, slides ...).
enum class RowKind { category, content, tag, link, url, other };

// The whole-site run's own lines for its rows: a failed row's line without the
// buttons' advice (the database's words follow it), and no line for a written
// row, which the run counts per batch instead.
inline constexpr RowLogTexts kRunCategoryLog{"", "写入1条分类失败。原分类ID为："};
inline constexpr RowLogTexts kRunTagLog{"", "更新1条tags失败。原数据ID为："};
inline constexpr RowLogTexts kRunDataLog{"", "写入1条数据失败。原数据ID为："};
constexpr RowLogTexts run_log_texts(RowKind kind) {
    return kind == RowKind::category ? kRunCategoryLog : kind == RowKind::tag ? kRunTagLog : kRunDataLog;
}

class TargetWriter {
public:
    virtual ~TargetWriter() = default;

    // False when the target cannot be opened; error() says why.
    [[nodiscard]] virtual bool open() = 0;
    // Writes one row and adds its log line (success, failure, or the row's
    // own line) as the button that writes such rows does; `item` names the
    // item in a line about cut values. Its outcome comes from settled().
    virtual void write(const PlannedRow& row, RowKind kind, std::string_view item) = 0;
    // The outcomes that became final since the last call, in the order the
    // rows were written: a row sent on its own is final at once, a row in a
    // transaction once the transaction is committed (a transaction lost at
    // its commit fails every one of its rows).
    virtual std::vector<RowOutcome> settled() = 0;
    // Makes every row written so far permanent (a target without transactions
    // has nothing to do).
    [[nodiscard]] virtual bool commit() = 0;
    virtual void close() = 0;

    // Runs one SELECT whose values stand as `value_text()` renders them;
    // nothing when it was refused.
    [[nodiscard]] virtual std::optional<TextRows> select(std::string_view statement) = 0;
    virtual std::string value_text(std::string_view value) const = 0;
    // An SQL expression that gives a fingerprint of the values of `columns`
    // (column names, qualified as the statement needs), the same text for the
    // same values, whenever it is evaluated.
    virtual std::string fingerprint_sql(std::span<const std::string> columns) const = 0;
    // Runs one statement that gives no rows (the map's own statements), after
    // the rows written so far; false when it failed, error() says why.
    [[nodiscard]] virtual bool execute(std::string_view statement) = 0;

    // Drops and recreates the category and content tables, as the reset buttons do.
    [[nodiscard]] virtual bool reset_tables() = 0;
    // Makes the other tables the run writes (friend links, the site's
    // settings) where they are missing; those there stay as they are.
    [[nodiscard]] virtual bool create_written_tables() = 0;
    // A SELECT of one row and one number: 1 when the target has the table, else 0.
    virtual std::string table_exists_statement(std::string_view table) const = 0;
    // A SELECT of the names of the target's tables, one a row.
    virtual std::string table_names_statement() const = 0;
    // A SELECT of the names of a table's columns, one a row.
    virtual std::string column_names_statement(std::string_view table) const = 0;
    // The column NuvokCMS makes in zq_content_ext for an extended field of
    // `type` (target_rows/extended_fields.h), in this target's words.
    virtual std::string_view extended_field_column(int type) const = 0;

    // The detail-URL rewrite names an item by its current file name (SQLite)
    // or by its id (MySQL), as the two buttons do.
    [[nodiscard]] virtual bool url_names_by_filename() const = 0;

    // The SELECT that names the server and its version, for the run's log.
    virtual std::string_view version_statement() const = 0;

    // The target can no longer be reached (a lost connection not mended,
    // or the run's lock lost).
    [[nodiscard]] virtual bool lost() const = 0;
    virtual const std::string& error() const = 0;

    // The run's lock, asked before each batch the writer sends (`lock` must
    // outlive the writer); once it is lost the writer sends nothing more,
    // and counts as lost with the lock's words.
    void watch_lock(RunLock* lock) { lock_watch_.watch(lock); }
    [[nodiscard]] bool lock_lost() const { return !lock_watch_.lost().empty(); }

protected:
    LockWatch lock_watch_;
};

}  // namespace dede
