/*
 * Turns row descriptions into SQL text and log lines, with two helpers that decode list text. The
 * statement builders splice table and column names in unquoted and send values through the
 * caller's `value` in the order they stand in the statement, so a target that binds can collect
 * its parameters in step. rewrite_row turns a planned insert into an update of a row already
 * there.
 */
#include "target_rows/target_row.h"

#include <algorithm>
#include <array>

namespace dede {

std::string undo_quote_doubling(std::string_view doubled) {
    std::string text;
    text.reserve(doubled.size());
    // `doubled` is the part not yet read. Each pass copies up to and including one apostrophe and
    // skips its twin if there is one, so pairs form from the left: three in a row give two.
    for (std::size_t quote; (quote = doubled.find('\'')) != std::string_view::npos;) {
        text.append(doubled.substr(0, quote + 1));
        const bool pair = quote + 1 < doubled.size() && doubled[quote + 1] == '\'';
        doubled.remove_prefix(quote + (pair ? 2 : 1));
    }
    text.append(doubled);
    return text;
}

std::vector<std::string> split_id_list(std::string_view text) {
    std::vector<std::string> members;
    // A comma in the middle does make an empty member: "1,,2," gives "1", "" and "2".
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        members.emplace_back(text.substr(0, comma));
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return members;
}

std::string insert_head(const InsertRow& row) {
    std::string head = row.replace ? "replace into " : "insert into ";
    head += row.table;
    head += " (";
    for (std::size_t i = 0; i < row.columns.size(); ++i) {
        if (i > 0) head += ',';
        head += row.columns[i];
    }
    head += ") values ";
    return head;
}

std::string insert_values(const InsertRow& row, const ValueText& value) {
    std::string values = "(";
    for (std::size_t i = 0; i < row.columns.size(); ++i) {
        if (i > 0) values += ',';
        // A column past the end of `values` gets an empty text, so the group still matches the
        // head's column count.
        values += value(i < row.values.size() ? std::string_view(row.values[i]) : std::string_view());
    }
    values += ')';
    return values;
}

std::string insert_statement(const InsertRow& row, const ValueText& value) {
    return insert_head(row) + insert_values(row, value);
}

std::string update_statement(const UpdateRow& row, const ValueText& value) {
    // The id goes in as digits, not through `value`, so this statement has one value to bind.
    return "update " + std::string(row.table) + " set " + std::string(row.column) + "=" + value(row.value) +
           " where id=" + std::to_string(row.id);
}

RewriteRow rewrite_row(InsertRow row, std::int64_t id) {
    constexpr std::array<std::string_view, 4> kKept{"id", "tags", "create_user", "create_time"};
    RewriteRow rewrite{row.table, {}, {}, id};
    // A column without a value is dropped and so keeps what the table has, where insert_values
    // would write an empty text.
    for (std::size_t i = 0; i < row.columns.size() && i < row.values.size(); ++i) {
        if (std::find(kKept.begin(), kKept.end(), row.columns[i]) != kKept.end()) continue;
        rewrite.columns.push_back(row.columns[i]);
        rewrite.values.push_back(std::move(row.values[i]));
    }
    return rewrite;
}

std::string update_statement(const RewriteRow& row, const ValueText& value) {
    std::string statement = "update " + std::string(row.table) + " set ";
    for (std::size_t i = 0; i < row.columns.size(); ++i) {
        if (i > 0) statement += ',';
        (statement += row.columns[i]) += '=';
        statement += value(i < row.values.size() ? std::string_view(row.values[i]) : std::string_view());
    }
    // The id is a value too, so that a target that binds values prepares the
    // statement once for every row of its shape.
    return statement + " where " + std::string(row.key) + "=" + value(std::to_string(row.id));
}

std::string row_error_line(std::string_view error) {
    return "  数据库错误：" + std::string(error) + "，执行时间：";
}

std::string row_log_line(std::string_view prefix, std::string_view log_id) {
    std::string line(prefix);
    line += log_id;
    line += "执行时间：";
    return line;
}

}  // namespace dede
