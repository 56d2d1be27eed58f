/*
 * Carries a source operation from the window's settings to rows in a staging list, and turns each
 * failure into log lines and a message box. connect_source and run_source_query do their own
 * reporting and give the button back, so a caller that receives nothing only has to return. Log
 * lines are prepended: the general line goes in first and the timeout or reason after it, which
 * puts the detail on top. query_table_into_list shows the whole sequence for a single table.
 */
#include "source/source_flow.h"

#include "common/execution_log.h"
#include "common/form.h"
#include "common/staging_list.h"
#include "source/sql_inputs.h"

namespace dede {

// A null button makes this and set_idle do nothing, so operations without a progress button share
// the same paths.
void set_busy(Form& form, const ProgressButton* button) {
    if (button) form.set_button(button->button, kBusyCaption, false);
}

void set_idle(Form& form, const ProgressButton* button) {
    if (button) form.set_button(button->button, button->idle_caption, true);
}

namespace {

// Adds the reason's log line; the line for a message box below its text, or
// nothing.
std::string log_reason(Form& form, const ConnectFailure* failure) {
    const std::string reason = failure ? reason_line(*failure) : std::string();
    if (reason.empty()) return reason;
    form.log_prepend("mysql链接失败的" + reason + "。执行时间：");
    return "\n" + reason;
}

}  // namespace

void report_connect_failure(Form& form, const ConnectFailure& failure) {
    form.log_prepend("mysql链接失败。请检查mysql连接信息填写是否正确。执行时间：");
    // The argument is evaluated before the call, so the reason's log line is already in place when
    // the message is shown.
    form.message("mysql链接失败。请检查mysql连接信息填写是否正确。" + log_reason(form, &failure));
}

void report_timeout(Form& form, const SourceConnection& connection) {
    report_timeout(form.log(), connection);
}

void report_timeout(ExecutionLog& log, const SourceConnection& connection) {
    if (!connection.timed_out()) return;
    log.prepend("mysql服务器" + std::to_string(connection.io_timeout_seconds()) +
                "秒没有响应，已断开连接（读写超时）。执行时间：");
}

// For batch 3 with ids 2001 to 3000, highest id 1987 and 950 rows, the text after the cause names
// batch 3, that range, id 1987 and 950 rows. A highest id of 0 switches to the wording that
// nothing was listed yet.
std::string listing_stopped_text(std::string_view cause, const PartialListing& listing) {
    std::string text(cause);
    text += "查询在第" + std::to_string(listing.batch) + "批（ID " + std::to_string(listing.first_id) + "至" +
            std::to_string(listing.last_id) + "）中途停止，";
    text += listing.highest_id_listed > 0
                ? "本次已列出到ID " + std::to_string(listing.highest_id_listed) + "，"
                : std::string("本次还没有列出数据，");
    text += "下面列表中现有" + std::to_string(listing.rows_in_list) + "条数据。";
    text += "再次查询前请先点“清除下面列表↓”（或取消勾选“追加”），以免数据重复。";
    return text;
}

// A failed query passes `connection` for its timeout line, a failed connection passes `failure`
// for its reason; whichever is null adds nothing.
void report_listing_stopped(Form& form, std::string_view cause, const PartialListing& listing,
                            const SourceConnection* connection, const ConnectFailure* failure) {
    const std::string text = listing_stopped_text(cause, listing);
    form.log_prepend(text + "执行时间：");
    if (connection) report_timeout(form, *connection);
    const std::string reason = log_reason(form, failure);
    form.show_log();
    form.message(text + reason);
}

std::optional<SourceConnection> connect_source(Form& form, const SourceSettings& settings,
                                               const ProgressButton* button, const PartialListing* partial) {
    // Checked before open, which would return nothing for these settings without filling in
    // `failure`. This path shows a message but writes no log line.
    if (const auto refusal = source_login_refusal(settings)) {
        set_idle(form, button);
        form.message(*refusal);
        return std::nullopt;
    }
    ConnectFailure failure;
    auto connection = SourceConnection::open(settings, AffectedRows::changed, &failure);
    if (!connection) {
        set_idle(form, button);
        if (partial)
            report_listing_stopped(form, kConnectionCause, *partial, nullptr, &failure);
        else
            report_connect_failure(form, failure);
    }
    return connection;
}

// A statement that runs but yields no result set counts as a failure; an empty result set does
// not. With `partial` the listing's own wording replaces `failure`, which is then not used.
std::optional<ResultSet> run_source_query(Form& form, SourceConnection& connection,
                                          std::string_view statement, const QueryFailure& failure,
                                          const ProgressButton* button, const PartialListing* partial) {
    std::optional<ResultSet> result;
    if (connection.run_query(statement)) result = connection.store_result();
    if (!result && partial) {
        set_idle(form, button);
        report_listing_stopped(form, kQueryCause, *partial, &connection);
    } else if (!result) {
        form.log_prepend(failure.log_line);
        report_timeout(form, connection);
        if (failure.refresh_log) form.show_log();
        set_idle(form, button);
        form.message(failure.message);
    }
    return result;
}

// The prefix and tail are inserted as they stand, so the prefix must have passed
// check_table_prefix. Prefix "dede_" and tail "arctype" give "SELECT  * From dede_arctype".
std::string select_all_from(const SourceSettings& settings, std::string_view tail) {
    std::string statement = "SELECT  * From ";
    statement += settings.table_prefix;
    statement += tail;
    return statement;
}

void apply_append_rule(const Form& form, StagingList& list) {
    if (!form.is_checked("选择框4")) list.clear();
}

// Counts the whole list, not the last result: 10 rows kept by "追加" plus 25 new ones are reported
// as 35.
void report_row_count(Form& form, std::string_view success_word, const StagingList& list) {
    form.message(std::string(success_word) + std::to_string(list.row_count()) + "条数据");
}

void query_table_into_list(Form& form, const ProgressButton& button, std::string_view tail,
                           std::string_view list_name, const RowFiller& fill_row) {
    const SourceSettings settings = read_source_settings(form);
    if (!check_table_prefix(form, settings)) return;
    // No button is passed because it is not busy yet, so there is nothing to give back on failure.
    auto connection = connect_source(form, settings);
    if (!connection) return;
    set_busy(form, &button);
    auto result =
        run_source_query(form, *connection, select_all_from(settings, tail), kLongBatchFailure, &button);
    if (!result) return;
    // The list is touched only once the result is in hand, so a failed query leaves the earlier
    // rows as they were.
    StagingList& list = form.staging_list(list_name);
    apply_append_rule(form, list);
    for (bool more = result->first_row(); more; more = result->next_row()) {
        fill_row(*result, list, list.add_row());
        form.process_events();
    }
    // The rows are freed and the connection closed before the final message, so neither is held
    // while it is shown.
    result.reset();
    connection.reset();
    set_idle(form, &button);
    report_row_count(form, "成功查出", list);
}

}  // namespace dede
