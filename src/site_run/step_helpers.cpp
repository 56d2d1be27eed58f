/*
 * Sends planned rows to the target and turns their outcomes, which may come later, into step
 * counts, entries in the run's problem list and counter lines in the log. A sent row waits in
 * sent_ until settle() pairs it with the next outcome, so rows must be queued in the order they
 * are sent. Ways to end the run early meet in end_run(), which commits and counts before it sets
 * the result. The queries return nullopt when the server gave no answer, so callers can tell that
 * from an empty result.
 */
#include "site_run/step_helpers.h"

#include "common/execution_log.h"
#include "common/text.h"
#include "site_run/step_tracker.h"
#include "source/site_queries.h"
#include "target_rows/stored_text.h"

namespace dede::site_migration {

// The separator keeps pairs apart that plain joining would merge: ("ab", "c") and ("a", "bc")
// would both read "abc".
std::string key_of(std::string_view a, std::string_view b) {
    return std::string(a) + '\x1f' + std::string(b);
}

void StepHelpers::settle_step() {
    // A commit that failed fails its rows, which settle() counts.
    (void)c_.target.commit();
    // Has to follow the commit, which makes the outcomes of the transaction's rows final. Queued
    // rows refer to their tracker, so this must run while that tracker still exists.
    settle();
    log_batch();
}

namespace {
// Rows per counter line: the run's commits hold as many.
constexpr std::int64_t kRowsPerCounterLine = 10000;
}  // namespace

// A change of step first logs the old step's counts, so one line never mixes two steps. With 25000
// rows settled in one step, two lines of 10000 appear here and settle_step() logs the last 5000.
void StepHelpers::count_in_batch(const std::string& step, bool written, bool update) {
    if (batch_.step != step) log_batch();
    batch_.step = step;
    ++(!written ? batch_.failed : update ? batch_.updated : batch_.added);
    if (batch_.added + batch_.updated + batch_.failed >= kRowsPerCounterLine) log_batch();
}

void StepHelpers::log_batch() {
    if (c_.log && batch_.added + batch_.updated + batch_.failed > 0)
        c_.log->prepend(batch_.step + "：新增" + std::to_string(batch_.added) + "条，更新" +
                        std::to_string(batch_.updated) + "条，失败" + std::to_string(batch_.failed) +
                        "条。执行时间：");
    // Keeps the step's name and zeroes the three counts, also when there is no log.
    batch_ = {batch_.step};
}

bool StepHelpers::stopping() {
    if (!c_.stop.load()) return false;
    (void)end_run("已停止：已写入的数据都已保存，" + resume_advice(c_) + "。", RunReason::stop_requested);
    return true;
}

// The first message wins, together with its reason and error: a later call still commits and sets
// the outcome, but leaves the words that tell why the run ended.
bool StepHelpers::end_run(std::string message, RunReason reason, std::string error) {
    settle_step();
    c_.result.outcome = RunOutcome::stopped;
    if (c_.result.message.empty()) {
        c_.result.message = std::move(message);
        c_.result.reason = reason;
        c_.result.error = std::move(error);
    }
    return false;
}

bool StepHelpers::source_lost() {
    if (c_.source.server_refused()) {
        // The run's outcome stays untouched here. The stream ends on the same false as for a lost
        // connection, and step_unread is what tells the two apart.
        c_.step_unread = c_.source.error();
        return false;
    }
    return end_run(c_.source.failure_words() + "（" + c_.source.error() +
                       "），迁移已停止；已写入的数据都已保存，" + resume_advice(c_) + "。",
                   RunReason::source_lost, c_.source.error());
}

bool StepHelpers::target_lost() {
    if (c_.target.lock_lost())
        return end_run(c_.target.error() +
                           "：可能有人在服务器上结束了它的连接，或删除了锁文件。为免与另一个迁移同时写入，"
                           "迁移已停止；锁丢失前已写入的数据都已保存。确认没有其他迁移在写入这个数据库后，" +
                           resume_advice(c_) + "。",
                       RunReason::lock_lost, c_.target.error());
    return end_run("NUVOKCMS数据库连接中断（" + c_.target.error() + "），迁移已停止；已写入的数据都已保存，" +
                       resume_advice(c_) + "。",
                   RunReason::target_lost, c_.target.error());
}

bool StepHelpers::target_unanswered() {
    if (c_.target.lost()) return target_lost();
    return end_run("读取NUVOKCMS数据库失败（" + c_.target.error() +
                       "），迁移已停止；已写入的数据都已保存，排除问题后" + resume_advice(c_) + "。",
                   RunReason::target_unreadable, c_.target.error());
}

// Gives the row to the target, queues it, then settles whatever has become final, which may be
// earlier rows. Queuing must come before settle(), or this row's outcome could find no entry of
// its own.
bool StepHelpers::write(StepTracker& tracker, const PlannedRow& row, RowKind kind, const std::string& item,
                        std::int64_t id, bool update, bool replaces_edit) {
    // Nothing reaches the target or sent_, so the row is counted as done and settled at once.
    if (c_.dry_run) {
        // A dry update only counts what it would write.
        tracker.add_sent();
        tracker.settle(true, update);
        if (replaces_edit) tracker.add_replaced();
        return true;
    }
    if (c_.write_map || !row.map_entry) {
        c_.target.write(row, kind, item);
    } else {
        c_.target.write(PlannedRow{row.statement, row.log_id}, kind, item);
    }
    // The log and the tracker count differently: an UPDATE sent with `update` false is "updated"
    // in the log's line but "written" in the tracker.
    const bool changes_a_row = update || !std::holds_alternative<InsertRow>(row.statement);
    sent_.push_back({tracker, id, update, changes_a_row, replaces_edit});
    tracker.add_sent();
    settle();
    return !c_.target.lost() || target_lost();
}

void StepHelpers::settle() {
    for (RowOutcome& outcome : c_.target.settled()) {
        if (sent_.empty()) break;
        // Copied, because pop_front() destroys the queue's entry while its tracker and flags are
        // still needed below.
        const SentRow row = sent_.front();
        sent_.pop_front();
        row.tracker.settle(outcome.written, row.update);
        if (outcome.written && row.replaces_edit) row.tracker.add_replaced();
        const std::string& step = row.tracker.step().name;
        const std::string& label = row.tracker.step().label;
        count_in_batch(label.empty() ? step : label, outcome.written, row.changes_a_row);
        if (!outcome.written) {
            // A failed row carries its error. A written row is listed too when its outcome names
            // columns, with true as the third value.
            c_.result.problems.push_back({step, row.id, false, std::move(outcome.error), {}, row.update});
        } else if (!outcome.columns.empty()) {
            c_.result.problems.push_back({step, row.id, true, {}, std::move(outcome.columns)});
        }
    }
}

// The order of the tests decides the case. Equal fingerprints end it first, so a row edited only
// in NuvokCMS counts as already there, even on a forced run.
bool StepHelpers::mapped_item(StepTracker& tracker, const Mapped& mapped, MapEntry entry,
                              const std::function<std::optional<InsertRow>()>& row, RowKind kind,
                              std::string log_id, const std::string& item, std::int64_t id) {
    if (!mapped.row_there) {
        // The webmaster removed it: a run never brings it back on its own.
        std::optional<InsertRow> values = c_.update && c_.restore ? row() : std::nullopt;
        // Empty when the run does not restore, and also when row() could not build the values;
        // both leave the row deleted.
        if (!values) {
            tracker.add_deleted_in_nuvok();
            leave(tracker, id, LeftToNuvok::deleted_in_nuvok, {});
            return true;
        }
        return write(tracker, {std::move(*values), std::move(log_id), std::move(entry)}, kind, item, id);
    }
    if (mapped.fingerprint == entry.fingerprint) {
        tracker.add_already_there();
        return true;
    }
    if (c_.update && mapped.changed && !c_.force) {
        tracker.add_both_changed();
        leave(tracker, id, LeftToNuvok::both_changed,
              "织梦：" + mapped.fingerprint + "→" + entry.fingerprint + "；NUVOKCMS：" + mapped.written +
                  "→" + mapped.now);
        return true;
    }
    // A row with mapped.changed set gets this far on an updating run only when forced, which is
    // why mapped.changed can serve as replaces_edit in the write below.
    std::optional<InsertRow> values = c_.update ? row() : std::nullopt;
    if (!values) {
        tracker.add_changed();
        return true;
    }
    entry.nuvok_id = mapped.nuvok_id;
    RewriteRow rewrite = rewrite_row(std::move(*values), mapped.nuvok_id);
    rewrite.key = map_table_named(rewrite.table).key;
    return write(tracker, {std::move(rewrite), std::move(log_id), std::move(entry)}, kind, item, id, true,
                 mapped.changed);
}

// If the fingerprints cannot be forgotten, the rewrite does not start. If they cannot be taken
// again, the result is false even when the rewrite went well; a rewrite that already gave false is
// not reported a second time.
bool StepHelpers::rewriting(std::string_view table, const std::vector<std::int64_t>& ids,
                            const std::function<bool()>& rewrite) {
    if (c_.dry_run || ids.empty()) return rewrite();
    if (!map_.forget_fingerprints(table, ids)) return target_unanswered();
    const bool go_on = rewrite();
    // After a stop too: what was rewritten is the run's own.
    if (!c_.target.lost() && !map_.take_fingerprints(table, ids)) return go_on && target_unanswered();
    return go_on;
}

// Counts directly and adds nothing to sent_, since no outcome will come for it and an extra entry
// would shift every later pairing.
void StepHelpers::superseded(StepTracker& tracker) {
    tracker.add_written();
    const std::string& label = tracker.step().label;
    count_in_batch(label.empty() ? tracker.step().name : label, true, true);
}

// Only lists the row; the caller counts it in the tracker, unlike fail(), which does both.
void StepHelpers::leave(StepTracker& tracker, std::int64_t id, LeftToNuvok why, std::string detail) {
    c_.result.problems.push_back({tracker.step().name, id, false, std::move(detail), {}, false, why});
}

// The table stays empty when no step of the run has this map kind. The row's NuvokCMS id is unset
// here; mapped_item() fills it in for a rewrite.
MapEntry StepHelpers::map_entry(std::string_view kind, std::int64_t dede_id, std::string fingerprint) const {
    const step_kinds::StepFacts* step = step_kinds::step_of_map_kind(kind, c_.steps);
    MapEntry entry{std::string(kind),
                   dede_id,
                   std::move(fingerprint),
                   c_.run_number,
                   c_.run_time,
                   std::nullopt,
                   step ? step->table : std::string_view()};
    entry.site = map_.site();
    return entry;
}

void StepHelpers::beside_own_row(StepTracker& tracker, std::int64_t id, std::string both_sides) {
    WriteProblem& problem =
        c_.result.problems.emplace_back(tracker.step().name, id, true, std::move(both_sides));
    problem.beside_own = true;
}

void StepHelpers::conflict(StepTracker& tracker, std::int64_t id) {
    fail(tracker, id, std::string(kIdConflict));
}

void StepHelpers::fail(StepTracker& tracker, std::int64_t id, std::string reason) {
    tracker.add_failed();
    c_.result.problems.push_back({tracker.step().name, id, false, std::move(reason), {}});
}

// The query runs when the returned function is called, not here, so this object must outlive that
// function.
std::function<std::optional<std::int64_t>()> StepHelpers::source_count(std::string statement) {
    return [this, statement = std::move(statement)] { return c_.source.number(statement); };
}

// `tail` follows the prefix directly, so it starts with the table's name: prefix "dede_" and tail
// "arcrank" read dede_arcrank. A table without rows gives an empty list, not nullopt.
std::optional<StagingList> StepHelpers::whole_table(
    std::string_view tail, std::vector<StagingColumn> columns,
    const std::function<void(const ResultSet&, StagingList&, std::size_t)>& fill) {
    std::optional<ResultSet> result = c_.source.select("SELECT  * From " + prefix() + std::string(tail));
    if (!result) return std::nullopt;
    StagingList list(std::move(columns));
    for (bool more = result->first_row(); more; more = result->next_row())
        fill(*result, list, list.add_row());
    return list;
}

// Reads the first column of the first row. An answer without rows gives nullopt, just as a failed
// query does.
std::optional<std::int64_t> StepHelpers::count_select(const std::string& statement) {
    const auto rows = c_.target.select(statement);
    if (!rows || rows->empty() || rows->front().empty()) return std::nullopt;
    return text_to_int(rows->front().front());
}

std::optional<std::set<std::string>> StepHelpers::target_keys(const std::string& statement) {
    const auto rows = c_.target.select(statement);
    if (!rows) return std::nullopt;
    std::set<std::string> keys;
    for (const auto& row : *rows)
        keys.insert(row.size() > 1 ? key_of(shown_text(row[0]), shown_text(row[1])) : shown_text(row.at(0)));
    return keys;
}

// The last column is the number, so two columns give a plain key and three give a joined one:
// ("a", "b", "7") maps key_of("a", "b") to 7. For a repeated key the first row stays, so the
// statement's order decides which one counts.
std::optional<std::map<std::string, std::int64_t>> StepHelpers::target_rows_by_key(
    const std::string& statement) {
    const auto rows = c_.target.select(statement);
    if (!rows) return std::nullopt;
    std::map<std::string, std::int64_t> keys;
    for (const auto& row : *rows) {
        const std::string key =
            row.size() > 2 ? key_of(shown_text(row[0]), shown_text(row[1])) : shown_text(row.at(0));
        keys.emplace(key, text_to_int(row.back()));
    }
    return keys;
}

}  // namespace dede::site_migration
