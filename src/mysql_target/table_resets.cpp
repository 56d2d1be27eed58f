/*
 * Replaces the category table, the content table or both with empty ones, by way of a list of SQL
 * statements worked out in full before the first is sent. The server is asked which tables exist,
 * because the list depends on it; the statements then run in order up to the first failure, whose
 * message becomes the result. The button handlers wrap this in a connection of their own and show
 * the outcome on the form, while other callers pass in a connection and read the returned text.
 */
#include <array>
#include <span>
#include <string>

#include "common/form.h"
#include "mysql_target/mysql_operations.h"
#include "mysql_target/table_statements.h"
#include "mysql_target/target_connection.h"

namespace dede::mysql_target {

namespace {

struct TableReset {
    std::string_view table;
    std::string_view (*create)();
    std::string_view drop_failed;
    std::string_view create_failed;
};

constexpr TableReset kCategoryReset{"zq_content_sort", create_category_table,
                                    "删除分类表失败，请用mysql5.5以下版本。。",
                                    "创建分类表失败，请用mysql5.5以下版本。"};
constexpr TableReset kContentReset{"zq_content", create_content_table,
                                   "删除内容表失败，请用mysql5.5以下版本。",
                                   "创建内容表失败，请用mysql5.5以下版本。"};
// resets_of() picks a single table by its position here, so the order must stay category, then
// content. The spans it returns point into this array, which lives as long as the program.
constexpr std::array kBothResets = {kCategoryReset, kContentReset};

std::span<const TableReset> resets_of(ResetTables tables) {
    switch (tables) {
        case ResetTables::category:
            return {&kBothResets[0], 1};
        case ResetTables::content:
            return {&kBothResets[1], 1};
        case ResetTables::both:
            break;
    }
    return kBothResets;
}

// The names a reset builds the new table under, and moves the old one to.
std::string new_name(std::string_view table) { return "`" + std::string(table) + "_dede2nuvok_new`"; }
std::string old_name(std::string_view table) { return "`" + std::string(table) + "_dede2nuvok_old`"; }
std::string quoted(std::string_view table) { return "`" + std::string(table) + "`"; }

// The table's CREATE TABLE under its new name.
std::string create_new(const TableReset& reset) {
    std::string statement(reset.create());
    const std::string name = quoted(reset.table);
    // Only the first occurrence is replaced, and the CREATE text must contain the name in
    // backquotes: if find() came back empty-handed, replace() would throw. The closing backquote
    // keeps `zq_content` from matching inside `zq_content_sort`.
    statement.replace(statement.find(name), name.size(), new_name(reset.table));
    return statement;
}

// Which of the tables exist, one flag each; nothing when the server did not say.
std::optional<std::vector<bool>> existing(SourceConnection& connection, std::span<const TableReset> resets) {
    std::string names;
    for (const TableReset& reset : resets)
        names += (names.empty() ? "'" : ",'") + std::string(reset.table) + "'";
    std::optional<ResultSet> result =
        query_target(connection,
                     "SELECT TABLE_NAME AS t FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() "
                     "AND TABLE_NAME IN (" +
                         names + ")");
    if (!result) return std::nullopt;
    // Flags follow the order of `resets`, not of the answer. A table the server does not list
    // stays false, which keeps it out of the RENAME, where a missing table would fail the whole
    // statement.
    std::vector<bool> found(resets.size(), false);
    while (result->next_row())
        for (std::size_t i = 0; i < resets.size(); ++i)
            if (result->field_text("t") == resets[i].table) found[i] = true;
    return found;
}

void fail(Form& form, const SourceConnection& connection, std::string_view message) {
    form.log_prepend(std::string(message) + "执行时间：");
    report_timeout(form, connection);
    form.message(message);
}

void reset_table(Form& form, ResetTables table) {
    std::optional<SourceConnection> connection = connect_target_or_report(form);
    if (!connection) return;
    if (const std::string failed = reset_tables(*connection, table); !failed.empty())
        return fail(form, *connection, failed);
    connection.reset();
    form.show_log();
    form.message("重置成功");
}

}  // namespace

std::optional<std::vector<ResetStatement>> reset_statements(SourceConnection& connection,
                                                            ResetTables tables) {
    const std::span<const TableReset> resets = resets_of(tables);
    const auto found = existing(connection, resets);
    if (!found) return std::nullopt;
    std::vector<ResetStatement> statements;
    // Both spare names must be free first, or the CREATE or the RENAME below would fail on a
    // leftover table.
    for (const TableReset& reset : resets)
        statements.push_back({"DROP TABLE IF EXISTS " + new_name(reset.table) + ", " + old_name(reset.table),
                              reset.drop_failed});
    for (const TableReset& reset : resets) statements.push_back({create_new(reset), reset.create_failed});
    // MySQL carries out the renames from left to right, so the old tables must move away before
    // the new ones take their names. If only zq_content exists and both are reset, the list is:
    // zq_content to its old name, the new zq_content_sort into place, the new zq_content into
    // place.
    std::string rename;
    for (std::size_t i = 0; i < resets.size(); ++i)
        if ((*found)[i])
            rename +=
                (rename.empty() ? "" : ", ") + quoted(resets[i].table) + " TO " + old_name(resets[i].table);
    for (const TableReset& reset : resets)
        rename += (rename.empty() ? "" : ", ") + new_name(reset.table) + " TO " + quoted(reset.table);
    statements.push_back({"RENAME TABLE " + rename, resets.front().drop_failed});
    for (const TableReset& reset : resets)
        statements.push_back({"DROP TABLE IF EXISTS " + old_name(reset.table), reset.drop_failed});
    return statements;
}

std::string reset_tables(SourceConnection& connection, ResetTables tables) {
    const auto statements = reset_statements(connection, tables);
    if (!statements) return std::string(resets_of(tables).front().drop_failed);
    // For both tables the list has seven statements, with the RENAME fifth: a failure up to there
    // leaves the tables in use as they were. A failure in the last two DROPs also returns a
    // message, though the new tables are already in place.
    for (const ResetStatement& statement : *statements)
        if (!connection.execute(statement.sql)) return std::string(statement.failed);
    return {};
}

void reset_category_table(Form& form) { reset_table(form, ResetTables::category); }
void reset_content_table(Form& form) { reset_table(form, ResetTables::content); }

}  // namespace dede::mysql_target
