#include "mysql_target/site_writer.h"

#include "mysql_target/table_statements.h"
#include "mysql_target/target_connection.h"
#include "mysql_target/value_literal.h"

namespace dede::mysql_target {

bool SiteWriter::open() {
    connection_ = connect_target(settings_);
    if (connection_) return true;
    error_ = "无法连接NUVOKCMS MYSQL数据库 " + settings_.host + ":" + std::to_string(settings_.port);
    return false;
}

bool SiteWriter::mend_connection() {
    if (connection_ && query_target(*connection_, "SELECT 1")) return true;
    return open();
}

namespace {
const WriterTexts& texts_of(RowKind kind) {
    switch (kind) {
        case RowKind::category:
            return kCategoryTexts;
        case RowKind::tag:
            return kTagTexts;
        default:
            return kContentItemTexts;
    }
}
}  // namespace

RowOutcome SiteWriter::write(const PlannedRow& row, RowKind kind, std::string_view item) {
    const WriterTexts& writer_texts = texts_of(kind);
    const PlannedMysqlRow planned{row, std::string(item)};
    if (!connection_ && !open()) return RowOutcome{false, error_, {}};
    RowOutcome outcome = core_.write(log_, *connection_, planned, writer_texts);
    // A refused row on a connection that no longer answers is tried once
    // more on a new one; a row the server refused stays refused.
    if (!outcome.written && !outcome.error.empty()) {
        const bool alive = query_target(*connection_, "SELECT 1").has_value();
        if (!alive && open()) outcome = core_.write(log_, *connection_, planned, writer_texts);
        if (!alive && !connection_) outcome.error = error_;
    }
    return outcome;
}

std::optional<TextRows> SiteWriter::select(std::string_view statement) {
    if (!mend_connection()) return std::nullopt;
    std::optional<ResultSet> result = query_target(*connection_, statement);
    if (!result) {
        error_ = connection_->error();
        return std::nullopt;
    }
    TextRows rows;
    rows.reserve(result->row_count());
    while (result->next_row()) {
        auto& row = rows.emplace_back();
        for (std::size_t column = 0; column < result->field_count(); ++column)
            row.emplace_back(result->field_at(column));
    }
    return rows;
}

std::string SiteWriter::value_text(std::string_view value) const { return value_literal(value); }

bool SiteWriter::reset_tables() {
    if (!mend_connection()) return false;
    error_ = reset_both_tables(*connection_);
    return error_.empty();
}

}  // namespace dede::mysql_target
