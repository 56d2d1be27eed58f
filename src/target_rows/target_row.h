#pragma once
// The statements the writers run, as data: which table and columns, and the
// true value of every column (quote doubling undone). Each target renders them
// its own way: SQLite binds the values, MySQL writes escaped literals.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "target_rows/map_entry.h"

namespace dede {

// INSERT INTO table (columns...) VALUES (values...); every value a text.
struct InsertRow {
    std::string_view table;
    std::span<const std::string_view> columns;
    std::vector<std::string> values;  // one per column, in the same order
    bool replace = false;             // REPLACE INTO: an older row with the same key gives way
};

// UPDATE table SET column = value WHERE id = id; the id is a number.
struct UpdateRow {
    std::string_view table;
    std::string_view column;
    std::string value;
    std::int64_t id = 0;
    // When set, an UPDATE that matches no row has failed (the id names no
    // item) and this is its log line instead of the writer's success line.
    std::string no_match_log_line{};
};

// UPDATE table SET column = value, ... WHERE id = id: a row written before,
// rewritten in place from newer values; it keeps its id.
struct RewriteRow {
    std::string_view table;
    std::vector<std::string_view> columns;
    std::vector<std::string> values;  // one per column, in the same order
    std::int64_t id = 0;
    std::string_view key = "id";  // the column the id is in
};

// The columns a rewrite leaves as they are: the row's id, its creation, and
// its tags (the tags step writes those onto every migrated item).
RewriteRow rewrite_row(InsertRow row, std::int64_t id);

// A row that is not written at all, with the log line that says why.
struct SkippedRow {
    std::string log_line;
};

// One staging row's work: its statement and the id its log line names.
struct PlannedRow {
    std::variant<InsertRow, UpdateRow, RewriteRow, SkippedRow> statement;
    std::string log_id;
    // The map entry that goes with an inserted row, written with it (the
    // whole-site run's rows; the buttons write none).
    std::optional<MapEntry> map_entry{};
};

// The staging lists hold some columns with every apostrophe doubled; this
// gives back the text they stand for ("''" becomes "'", a lone "'" stays).
std::string undo_quote_doubling(std::string_view doubled);

// Splits at every comma without trimming; an empty text gives no members and
// a comma at the end adds no empty member.
std::vector<std::string> split_id_list(std::string_view text);

// Statement texts. `value` turns one value into what stands in its place: a
// quoted literal, or a parameter marker.
using ValueText = std::function<std::string(std::string_view value)>;
std::string insert_statement(const InsertRow& row, const ValueText& value);
// The two halves of insert_statement, for an INSERT of many rows: the head
// ("insert into table (columns...) values ") and one row's "(values...)".
std::string insert_head(const InsertRow& row);
std::string insert_values(const InsertRow& row, const ValueText& value);
std::string update_statement(const UpdateRow& row, const ValueText& value);
std::string update_statement(const RewriteRow& row, const ValueText& value);

// The failure line texts of a writer: prefix + log id + "执行时间：".
struct RowLogTexts {
    std::string_view success;
    std::string_view failure;
};
std::string row_log_line(std::string_view prefix, std::string_view log_id);
// The line that follows a failed row's in the whole-site run's log: the database's words.
std::string row_error_line(std::string_view error);

}  // namespace dede
