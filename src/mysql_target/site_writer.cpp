/*
 * Takes planned rows one at a time, gathers neighbours that fit one INSERT in held_, and turns
 * each into an outcome in settled_. A flush hands the gathered rows to the shared row core;
 * commands and queries flush first, so they meet the target with earlier rows already sent. open()
 * has to succeed before anything can be written. Once the connection or the run's lock is lost,
 * lost_ and error_ hold that state and later rows settle as failed without being sent.
 */
#include "mysql_target/site_writer.h"

#include "common/execution_log.h"
#include "mysql_target/row_fingerprints.h"
#include "mysql_target/table_statements.h"
#include "mysql_target/target_connection.h"
#include "mysql_target/value_literal.h"

namespace dede::mysql_target {

namespace {
constexpr std::string_view kContentTable = "zq_content";
}  // namespace

namespace {
WriterTexts texts_of(RowKind kind) {
    const RowLogTexts texts = run_log_texts(kind);
    return {texts.success, texts.failure, {}};
}

constexpr std::string_view kLost = "与NUVOKCMS MYSQL的连接断开了，重新连接一次仍然失败";
}  // namespace

// The failure text is built before the reset, because it reads the reason from the object being
// dropped. With connection_ empty, gone() holds, so later rows settle as failed with this text.
bool SiteWriter::open() {
    connection_.emplace(settings_);
    if (*connection_) return true;
    error_ = cannot_connect_text("NUVOKCMS MYSQL数据库", settings_, connection_->failure());
    connection_.reset();
    return false;
}

void SiteWriter::write(const PlannedRow& row, RowKind kind, std::string_view item) {
    // The size is tested before the new row joins: of 2500 rows of one shape, the 1001st and
    // 2001st each send 1000, and commit() or close() sends the last 500.
    if (!held_.empty() &&
        (kind != held_kind_ || !same_shape(held_.front().row, row) || held_.size() >= kRowsPerStatement))
        flush();
    if (gone()) {
        settled_.push_back({false, error_, {}});
        return;
    }
    if (multi_row_insert(row)) {
        // Decided before the row joins held_, so the table is still without it when its rows are
        // counted.
        if (content_keys_ == Keys::undecided) prepare_keys(row);
        held_.push_back({row, std::string(item)});
        held_kind_ = kind;
        return;
    }
    if (!may_write(lock_watch_.may_write())) {
        settled_.push_back({false, error_, {}});
        return;
    }
    settle(core_.write(log_, *connection_, PlannedMysqlRow{row, std::string(item)}, texts_of(kind)));
}

void SiteWriter::flush() {
    if (held_.empty()) return;
    // Emptied before sending, so no later flush can send the same rows twice.
    std::vector<PlannedMysqlRow> rows = std::exchange(held_, {});
    // Rows that may not be sent still get an outcome each, so the caller's count of settled rows
    // matches the rows it gave.
    if (gone() || !may_write(lock_watch_.may_write_batch())) {
        for (std::size_t i = 0; i < rows.size(); ++i) settled_.push_back({false, error_, {}});
        return;
    }
    for (RowReport& report : core_.write_many(log_, *connection_, rows, texts_of(held_kind_)))
        settle(std::move(report));
}

bool SiteWriter::may_write(bool lock_held) {
    if (lock_held) return true;
    lost_ = true;
    error_ = lock_watch_.lost();
    return false;
}

void SiteWriter::settle(RowReport report) {
    if (report.result == RowResult::connection_lost) {
        lost_ = true;
        error_ = std::string(kLost);
        settled_.push_back({false, error_, {}});
        return;
    }
    settled_.push_back(
        {report.result == RowResult::written, std::move(report.error), std::move(report.columns)});
}

void SiteWriter::prepare_keys(const PlannedRow& row) {
    if (std::get<InsertRow>(row.statement).table != kContentTable) return;
    flush();
    // Set before the query: if the count fails, the indexes stay untouched and the question is not
    // asked again for later rows.
    content_keys_ = Keys::as_they_are;
    auto rows = query_target(connection_->get(), "SELECT COUNT(*) FROM zq_content");
    if (!rows || !rows->first_row()) return;
    const bool empty = rows->field_at(0) == "0";
    // An engine without the option (InnoDB) warns and leaves its keys as they are.
    if (empty && connection_->get().execute("ALTER TABLE zq_content DISABLE KEYS"))
        content_keys_ = Keys::disabled;
    else if (!empty)
        (void)connection_->get().execute("ALTER TABLE zq_content ENABLE KEYS");
}

void SiteWriter::enable_keys() {
    if (content_keys_ != Keys::disabled || gone()) return;
    // Cleared first, so close() after commit() does not rebuild the indexes a second time.
    content_keys_ = Keys::as_they_are;
    // Without its plain indexes NuvokCMS still shows every page, only slower.
    if (!connection_->get().execute("ALTER TABLE zq_content ENABLE KEYS"))
        log_.prepend("NUVOKCMS内容表的索引未能重建：" + connection_->get().error() + "，执行时间：");
}

bool SiteWriter::gone() {
    // A connection that a row's entry could not make again is lost as well.
    if (!lost_ && connection_ && !*connection_) {
        lost_ = true;
        error_ = std::string(kLost);
    }
    return lost_ || !connection_;
}

bool SiteWriter::commit() {
    flush();
    enable_keys();
    return !lost_;
}

// The destructor calls this too; a second call finds no held rows and no connection, and does
// nothing. The indexes need the connection, so it goes last.
void SiteWriter::close() {
    flush();
    enable_keys();
    connection_.reset();
}

std::optional<TextRows> SiteWriter::select(std::string_view statement) {
    flush();  // a question about the target sees the rows written so far
    if (gone()) return std::nullopt;
    std::optional<ResultSet> result = query_target(connection_->get(), statement);
    // A connection lost between two rows is made again once, as for a row.
    if (!result && connection_->get().lost() && connection_->connect())
        result = query_target(connection_->get(), statement);
    if (!result) {
        // A connection still standing means the server refused the query: the writer stays usable.
        // Otherwise it is lost for the rest of the run.
        if (*connection_) {
            error_ = connection_->get().error();
        } else {
            lost_ = true;
            error_ = std::string(kLost);
        }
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

std::string SiteWriter::fingerprint_sql(std::span<const std::string> columns) const {
    return fingerprint_expression(columns);
}

bool SiteWriter::execute(std::string_view statement) {
    flush();
    if (gone() || !may_write(lock_watch_.may_write())) return false;
    bool done = connection_->get().execute(statement);
    if (!done && connection_->get().lost() && connection_->connect())
        done = connection_->get().execute(statement);
    if (!done) error_ = *connection_ ? connection_->get().error() : std::string(kLost);
    // A refused statement leaves lost_ false, so writing can go on after it.
    lost_ = !*connection_;
    return done;
}

bool SiteWriter::reset_tables() {
    // Held rows belong to the old tables; sent after the reset, they would land in the new ones.
    flush();
    if (gone() || !may_write(lock_watch_.may_write_batch())) return false;
    // Empty text means success, so error_ is also cleared by a reset that worked.
    error_ = reset_both_tables(connection_->get());
    return error_.empty();
}

bool SiteWriter::create_written_tables() {
    // Qualified, since the bare name would find this method itself.
    for (std::string_view statement : mysql_target::create_written_tables())
        if (!execute(statement)) return false;
    return true;
}

std::string SiteWriter::table_exists_statement(std::string_view table) const {
    return "SELECT count(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME "
           "= " +
           value_text(table);
}

}  // namespace dede::mysql_target
