#include "target_rows/target_row.h"

namespace dede {

std::string undo_quote_doubling(std::string_view doubled) {
    std::string text;
    text.reserve(doubled.size());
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
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        members.emplace_back(text.substr(0, comma));
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return members;
}

std::string insert_statement(const InsertRow& row, const ValueText& value) {
    std::string columns;
    std::string values;
    for (std::size_t i = 0; i < row.columns.size(); ++i) {
        if (i > 0) {
            columns += ',';
            values += ',';
        }
        columns += row.columns[i];
        values += value(i < row.values.size() ? std::string_view(row.values[i]) : std::string_view());
    }
    return (row.replace ? "replace into " : "insert into ") + std::string(row.table) + " (" + columns +
           ") values (" + values + ")";
}

std::string update_statement(const UpdateRow& row, const ValueText& value) {
    return "update " + std::string(row.table) + " set " + std::string(row.column) + "=" + value(row.value) +
           " where id=" + std::to_string(row.id);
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
