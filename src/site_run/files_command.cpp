/*
 * Rewrites the file addresses in the rows of a target that is already filled, then transfers the
 * files they name. The setup checks the profile, opens the target, checks the migration map's site
 * and counts the rows; a failure in any of these refuses the run before a row is rewritten.
 * FilesOnly then pages through the address tables and matches the outcomes of its writes to the
 * rows that sent them. Both steps share one address collector through the run context: the first
 * fills it and the second takes its report, so their order is fixed.
 */
#include "site_run/files_command.h"

#include <array>
#include <deque>
#include <map>

#include "common/text.h"
#include "common/time_text.h"
#include "site_files/file_addresses.h"
#include "site_run/files_run.h"
#include "site_run/map_site.h"
#include "site_run/run_steps.h"
#include "site_run/step_tracker.h"
#include "site_run/target_profile.h"
#include "source/site_queries.h"
#include "target_rows/migration_map.h"
#include "target_rows/stored_text.h"

using namespace dede::site_files;
using namespace dede::site_profile;

namespace dede::site_migration {

namespace {

constexpr std::string_view kNoFilesTable = "配置中没有 [files] 表：不知道NUVOKCMS网站根目录在哪里。";

// How one column of a target table holds addresses.
enum class Holds { one, comma_list, line_list, html };

struct AddressColumn {
    std::string_view name;
    Holds holds;
};

struct AddressTable {
    std::string_view table;
    std::string_view kind;       // the items' name in the report
    // Its value is read as a number for the report, so the column has to hold numeric text.
    std::string_view reference;  // the column that names an item in the report
    // Goes with each write, and also decides whether the table's existence is checked first: only
    // tables of kind `other` are.
    RowKind row_kind;
    // Their order counts: they are selected after the id and the reference, and read back by
    // position.
    std::vector<AddressColumn> columns;
};

const std::array<AddressTable, 4>& address_tables() {
    static const std::array<AddressTable, 4> tables{
        // A category by its code, which is its DedeCMS id unless categories.map says otherwise.
        AddressTable{"zq_content_sort", "categories", "scode", RowKind::category, {{"pic", Holds::one}}},
        AddressTable{"zq_content",
                     "content",
                     "id",
                     RowKind::content,
                     {{"ico", Holds::one},
                      {"pics", Holds::comma_list},
                      {"enclosure", Holds::line_list},
                      {"content", Holds::html}}},
        // A member by its code, its DedeCMS id; a slide by its own id.
        AddressTable{"zq_member", "members", "ucode", RowKind::other, {{"headpic", Holds::one}}},
        AddressTable{"zq_slide", "slides", "id", RowKind::other, {{"pic", Holds::one}}}};
    return tables;
}

std::string rewritten(FileAddresses& addresses, Holds holds, std::string_view value,
                      const FileReference& item) {
    // An empty cell names no file, and the empty result equals the cell, so no write follows.
    if (value.empty()) return {};
    switch (holds) {
        case Holds::one:
            return addresses.field(value, item);
        case Holds::comma_list:
            return addresses.field_list(value, ',', item);
        case Holds::line_list:
            return addresses.field_list(value, '\n', item);
        case Holds::html:
            return addresses.body(value, item);
    }
    // The cases above cover the whole enum; a value outside it would leave the text unchanged.
    return std::string(value);
}

// Carries out the first step. It keeps references to the context and the collector, so both must
// outlive it, and holds a queue of rows whose writes are still open. That queue has to be settled
// after the last commit, as read_rows() does, or the rows still in it would go uncounted.
class FilesOnly {
public:
    FilesOnly(RunContext& context, FileAddresses& addresses)
        : c_(context), addresses_(addresses), map_(context.target) {
        // A target the buttons migrated has no map: all of its rows are the migration's.
        const auto shape = map_.shape();
        mapped_ = shape && shape->exists;
    }

    // False when the run has to end.
    bool read_rows(StepTracker& tracker) {
        // Once a table ends the run the remaining ones are skipped, but the commit and the
        // settling below still happen, so rows written before a stop are kept and counted.
        bool go_on = true;
        for (const AddressTable& table : address_tables())
            if (go_on && has(table)) go_on = read_table(tracker, table);
        (void)c_.target.commit();  // a commit that failed fails its rows, which settle() counts
        settle(tracker);
        return go_on;
    }

    // Gives the first step its total. Rows that will be left alone are included, because
    // read_table() reports those to the tracker as well.
    std::optional<std::int64_t> count_rows() {
        std::int64_t total = 0;
        for (const AddressTable& table : address_tables()) {
            if (!has(table)) continue;
            const auto rows = c_.target.select("SELECT count(*) FROM " + std::string(table.table));
            if (!rows || rows->empty() || rows->front().empty()) return std::nullopt;
            total += text_to_int(rows->front().front());
        }
        return total;
    }

private:
    // A NuvokCMS site has every table; a target made by hand may lack those
    // of the members and slides, which then hold no file.
    bool has(const AddressTable& table) {
        // Categories and content are taken to exist without asking. The others are checked because
        // a count on a missing table would fail and refuse the whole run.
        if (table.row_kind != RowKind::other) return true;
        const auto rows = c_.target.select(c_.target.table_exists_statement(table.table));
        return rows && !rows->empty() && !rows->front().empty() && rows->front().front() != "0";
    }

    // Returns false so that callers can end with it in one statement. A message set earlier is
    // kept, so the first cause is the one reported.
    bool end_run(std::string message) {
        c_.result.outcome = RunOutcome::stopped;
        if (c_.result.message.empty()) c_.result.message = std::move(message);
        return false;
    }

    // Pages by id rather than by offset. The rewrite never touches the id, so no row is met twice:
    // with a batch size of 2 and ids 3, 7 and 9, `after` goes 0, 7, 9, and the empty page that
    // follows ends the loop.
    bool read_table(StepTracker& tracker, const AddressTable& table) {
        std::string columns = "id, " + std::string(table.reference);
        for (const AddressColumn& column : table.columns) columns += ", " + std::string(column.name);
        std::int64_t after = 0;
        while (true) {
            // Looked at once a page, so a page that was begun is carried through, its fingerprints
            // included, before a stop takes effect.
            if (c_.stop.load()) return end_run(files_stopped_message(c_));
            const auto rows = c_.target.select("SELECT " + columns + " FROM " + std::string(table.table) +
                                               " WHERE id > " + std::to_string(after) +
                                               " ORDER BY id LIMIT " + std::to_string(c_.batch_size));
            if (!rows) return end_run("读取NUVOKCMS数据库失败（" + c_.target.error() + "）");
            if (rows->empty()) return true;
            after = text_to_int(rows->back().at(0));
            std::vector<std::int64_t> ids;
            for (const auto& values : *rows) ids.push_back(text_to_int(values.at(0)));
            // NuvokCMS's own rows, and the run's rows the webmaster changed since, stay as they are.
            const auto own = mapped_ ? map_.own_rows(table.table, ids) : std::map<std::int64_t, bool>();
            if (!own) return end_run("读取NUVOKCMS数据库失败（" + c_.target.error() + "）");
            // The rewrite is the run's own: the rows' fingerprints are taken again with it.
            std::vector<std::int64_t> unchanged;
            for (const auto& [id, changed] : *own)
                if (!changed) unchanged.push_back(id);
            // This has to come before the page's first write and the retaking after its last one.
            // If the run breaks off in between, no old fingerprint is left standing beside a
            // rewritten row.
            if (!map_.forget_fingerprints(table.table, unchanged))
                return end_run("写入迁移记录表失败（" + c_.target.error() + "）");
            for (const auto& values : *rows) {
                // With own rows {5: unchanged, 8: changed}, row 5 is rewritten, while 8 and the
                // unlisted 9 are counted as already there. Without a map the test is off and every
                // row is rewritten.
                if (const auto it = own->find(text_to_int(values.at(0)));
                    mapped_ && (it == own->end() || it->second)) {
                    tracker.add_already_there();
                    continue;
                }
                if (!rewrite_row(tracker, table, values)) return false;
            }
            if (!c_.target.lost() && !map_.take_fingerprints(table.table, unchanged))
                return end_run("写入迁移记录表失败（" + c_.target.error() + "）");
        }
    }

    // Scans one row; writes back each column whose old-site addresses changed.
    bool rewrite_row(StepTracker& tracker, const AddressTable& table,
                     const std::vector<std::string>& values) {
        const std::int64_t id = text_to_int(values.at(0));
        const FileReference item{std::string(table.kind), text_to_int(values.at(1))};
        std::size_t writes = 0;
        for (std::size_t k = 0; k < table.columns.size(); ++k) {
            // The first two values are the id and the reference, so column k sits at k + 2: for
            // zq_content, "ico" is value 2 and "content" value 5.
            const std::string value = shown_text(values.at(k + 2));
            // The call is needed even when the text stays the same, because it is also how the
            // collector learns of the item's files.
            std::string text = rewritten(addresses_, table.columns[k].holds, value, item);
            if (text == value) continue;
            ++writes;
            // Each changed column is an update of its own and yields its own outcome, so a row
            // with three changed columns waits for three.
            const PlannedRow row{UpdateRow{table.table, table.columns[k].name, std::move(text), id},
                                 std::to_string(id)};
            c_.target.write(row, table.row_kind, std::string(table.kind) + " " + values.at(1));
        }
        if (writes == 0) {
            tracker.add_already_there();
            return true;
        }
        // The row must be queued before settle() runs, which would otherwise find no row for these
        // outcomes.
        sent_.push_back({item, writes});
        tracker.add_sent();
        settle(tracker);
        // Checked after settling, so outcomes that did arrive are counted before the run ends.
        if (c_.target.lost()) return end_run("NUVOKCMS数据库连接中断（" + c_.target.error() + "）");
        return true;
    }

    // Counts the rows whose writes are final (on SQLite, once committed): a
    // row is written when all of its columns are.
    void settle(StepTracker& tracker) {
        // Outcomes are matched to rows by position alone, which relies on their arriving in the
        // order the writes were sent. If row A sent two writes and row B one, the outcomes
        // written, failed, written make A a failed row and B a written one.
        for (RowOutcome& outcome : c_.target.settled()) {
            if (sent_.empty()) break;
            SentRow& row = sent_.front();
            if (!outcome.written) {
                // Only the first error of a row is kept, so this test has to come before the flag
                // is set.
                if (!row.failed) row.error = std::move(outcome.error);
                row.failed = true;
            }
            // The row stays at the front until its last column is final; only then is it counted,
            // once, whatever the number of its columns.
            if (--row.writes > 0) continue;
            tracker.settle(!row.failed);
            if (row.failed) c_.result.problems.push_back({row.item.kind, row.item.id, false, row.error, {}});
            sent_.pop_front();
        }
    }

    // Rows sent whose writes are not all final yet, oldest first.
    struct SentRow {
        FileReference item;
        // Outcomes still awaited; it counts down to zero in settle().
        std::size_t writes;
        bool failed = false;
        std::string error{};
    };
    std::deque<SentRow> sent_;
    RunContext& c_;
    FileAddresses& addresses_;
    MigrationMap map_;
    bool mapped_ = false;
};

// Fills `result` as it goes, so an early return leaves a complete answer: a refusal with its
// message, or a stopped run with the steps it got through.
void run_files(const SiteProfile& profile, const std::atomic<bool>& stop, const ProgressCallback& progress,
               ExecutionLog& log, std::int64_t batch_size, RunResult& result) {
    std::string refusal = profile_refusal(profile);
    // The profile's own refusal takes precedence. Past this check profile.files is set, which the
    // dereference further down depends on.
    if (refusal.empty() && !profile.files) refusal = kNoFilesTable;
    if (!refusal.empty()) {
        result.outcome = RunOutcome::refused;
        result.message = std::move(refusal);
        return;
    }
    OpenedTarget opened = open_target(profile.target, log, true);
    if (!opened.refusal.empty()) {
        result.outcome = RunOutcome::refused;
        result.message = std::move(opened.refusal);
        // Only a busy lock gets a reason of its own; for the other refusals the message has to
        // suffice.
        if (opened.lock.busy) result.reason = RunReason::target_busy;
        return;
    }
    // A reference into `opened`, which remains the writer's owner until this function returns.
    std::unique_ptr<TargetWriter>& target = opened.writer;
    SourceReader source(source_settings(profile.source));
    FileAddresses addresses(old_site_addresses(*profile.files, source, profile.source.prefix));
    const auto map_site = site_of_command(*target, profile);
    if (const auto* refusal = std::get_if<std::string>(&map_site)) {
        result.outcome = RunOutcome::refused;
        result.message = *refusal;
        return;
    }
    RunContext context{.profile = profile,
                       .source = source,
                       .target = *target,
                       .stop = stop,
                       .progress = progress,
                       .result = result,
                       .batch_size = batch_size,
                       .files = &addresses,
                       .site = std::get<std::int64_t>(map_site)};
    FilesOnly files(context, addresses);
    // Counted before the first tracker is made, because the tracker takes the total when it is
    // constructed.
    const std::optional<std::int64_t> rows = files.count_rows();
    if (!rows) {
        result.outcome = RunOutcome::refused;
        result.message = "读取NUVOKCMS数据库失败（" + target->error() + "）";
        return;
    }
    {
        // The lookup is dereferenced unchecked, so this name and "files" below must stay in the
        // step table.
        const step_kinds::StepFacts& reading = *step_kinds::step_named("file-addresses");
        StepTracker tracker(progress, 0, 2, {std::string(reading.name), std::string(reading.label), *rows});
        const bool go_on = files.read_rows(tracker);
        // Recorded before the test of go_on, so a stopped run still reports what this step did.
        result.steps.push_back(tracker.finish());
        if (!go_on) return;
    }
    (void)target->commit();  // the rows were settled above
    const step_kinds::StepFacts& copying = *step_kinds::step_named("files");
    // No total is given yet: run_files_step() sets it once the report shows how many files there
    // are.
    StepTracker tracker(progress, 1, 2, {std::string(copying.name), std::string(copying.label)});
    // A stop that ended it is in the result already; what follows is the same.
    (void)run_files_step(context, tracker);
    result.steps.push_back(tracker.finish());
    target->close();
}

}  // namespace

RunResult run_files_only(const SiteProfile& profile, const std::atomic<bool>& stop,
                         const ProgressCallback& progress, ExecutionLog& log, std::int64_t batch_size) {
    return timed_run([&](RunResult& result) { run_files(profile, stop, progress, log, batch_size, result); });
}

}  // namespace dede::site_migration
