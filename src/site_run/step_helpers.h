#pragma once
// What every step of a run shares: the run's context and categories, writing
// a row and counting its outcome once the target made it final, the
// questions to the source and the target, and the ways a run ends early.

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/staging_list.h"
#include "site_run/run_steps.h"
#include "site_run/site_categories.h"
#include "target_rows/migration_map.h"
#include "target_rows/target_writer.h"

namespace dede {
class ResultSet;
}

namespace dede::site_migration {

class StepTracker;

// One step as data: how it counts and how it streams. Its name and label are
// those of its kind in the step table, but for a content kind's.
struct Step {
    std::string name{};
    std::string label{};
    std::function<std::optional<std::int64_t>()> count;
    // False when the run has to end (a stop, a lost connection).
    std::function<bool(StepTracker&)> stream;
};

class StepHelpers {
public:
    StepHelpers(RunContext& context, SiteCategories site)
        : c_(context), site_(std::move(site)), map_(context.target, context.steps) {
        map_.use_site(context.site);
    }

    RunContext& context() { return c_; }
    const RunContext& context() const { return c_; }
    MigrationMap& map() { return map_; }
    const SiteCategories& site() const { return site_; }
    SiteCategories& site() { return site_; }
    const site_profile::MigrationOptions& options() const { return c_.profile.options; }
    const std::string& prefix() const { return c_.profile.source.prefix; }

    // Commits what the step wrote and counts its rows, before the step ends.
    void settle_step();

    // True when a stop was asked for; the run then ends as a stop does.
    [[nodiscard]] bool stopping();
    // Ends the run as a stop does; gives false, the value that ends a stream.
    [[nodiscard]] bool end_run(std::string message, RunReason reason, std::string error = {});
    // The source did not answer: a lost connection ends the run; a table the
    // server will not read (missing, crashed) ends only the step.
    [[nodiscard]] bool source_lost();
    [[nodiscard]] bool target_lost();
    // A question to the target that it did not answer (a lost connection, a missing table).
    [[nodiscard]] bool target_unanswered();

    // Writes one row; false when the target was lost.
    [[nodiscard]] bool write(StepTracker& tracker, const PlannedRow& row, RowKind kind,
                             const std::string& item, std::int64_t id, bool update = false,
                             bool replaces_edit = false);

    // The migration map. An item is migrated when the map names it and its
    // NuvokCMS row still exists: MigrationMap::mapped().
    using Mapped = MigrationMap::Mapped;
    // The entries whose row is gone are among them: MigrationMap::entries().
    [[nodiscard]] std::optional<std::map<std::int64_t, Mapped>> mapped(std::string_view kind,
                                                                       const std::string& dede_ids = {}) {
        return map_.entries(kind, dede_ids);
    }
    // An item the map names. It is already there when its DedeCMS values
    // are those its row was written from. Otherwise, on an updating run, its
    // row is rewritten in place from `row` (built only then; nothing when it
    // cannot be built) with a new entry, unless NuvokCMS changed it too
    // (then it is left as NuvokCMS has it and named, but when forced); on any
    // other run it is left as it is and counted as changed. A row deleted in
    // NuvokCMS stays deleted and is named, unless an updating run restores
    // it. False when the target was lost.
    [[nodiscard]] bool mapped_item(StepTracker& tracker, const Mapped& mapped, MapEntry entry,
                                   const std::function<std::optional<InsertRow>()>& row, RowKind kind,
                                   std::string log_id, const std::string& item, std::int64_t id);
    // The entry a row written now gets.
    MapEntry map_entry(std::string_view kind, std::int64_t dede_id, std::string fingerprint) const;
    // A row written beside one of NuvokCMS's own that has its code, name or
    // title (which stays as it is, outside the map): `both_sides` names the two
    // for the summary, the report and its CSV.
    void beside_own_row(StepTracker& tracker, std::int64_t id, std::string both_sides);
    // An item whose place in the target a row outside the map holds: it is
    // not written and counts as failed.
    void conflict(StepTracker& tracker, std::int64_t id);
    // A row not written for `reason` (the report's words): it counts as failed.
    void fail(StepTracker& tracker, std::int64_t id, std::string reason);
    // The run's own rewrite of its rows of `table` at `ids` (tags, file
    // names, links): their fingerprints are forgotten before and taken again
    // after (MigrationMap::forget_fingerprints()), so that the rewrite never
    // reads as an edit in NuvokCMS. False when the run has to end.
    [[nodiscard]] bool rewriting(std::string_view table, const std::vector<std::int64_t>& ids,
                                 const std::function<bool()>& rewrite);
    // An update whose value a later row of the same item carries (an item's
    // tags so far): not sent, and counted as that row's part, written.
    void superseded(StepTracker& tracker);
    // A row left as NuvokCMS has it, with why and the two sides' fingerprints.
    void leave(StepTracker& tracker, std::int64_t id, LeftToNuvok why, std::string detail);

    // A count the source gives when the step list is made.
    std::function<std::optional<std::int64_t>()> source_count(std::string statement);
    // One whole DedeCMS table (prefix + tail) into a staging list; nothing
    // when the source was lost.
    [[nodiscard]] std::optional<StagingList> whole_table(
        std::string_view tail, std::vector<StagingColumn> columns,
        const std::function<void(const ResultSet&, StagingList&, std::size_t)>& fill);
    [[nodiscard]] std::optional<std::int64_t> count_select(const std::string& statement);
    // The target's answer as keys: the first column, or the first two joined
    // by key_of, each as the value it stands for (shown_text).
    [[nodiscard]] std::optional<std::set<std::string>> target_keys(const std::string& statement);
    // The target's answer as a key (the first column, or the first two joined
    // by key_of) to the number in its last column.
    [[nodiscard]] std::optional<std::map<std::string, std::int64_t>> target_rows_by_key(
        const std::string& statement);

private:
    // Counts the rows whose outcome the target made final (a row in a
    // transaction only once it is committed).
    void settle();

    RunContext& c_;
    SiteCategories site_;
    MigrationMap map_;
    // Rows sent whose outcome is not final yet, oldest first.
    struct SentRow {
        StepTracker& tracker;
        std::int64_t id;
        bool update;  // a row rewritten in place
        // An UPDATE of a row there before (a rewrite, tags, a detail URL), as the log counts it.
        bool changes_a_row;
        bool replaces_edit = false;  // a forced rewrite of a row edited in NuvokCMS
    };
    std::deque<SentRow> sent_;
    // The log tells written rows by one counter line per batch of a step,
    // not a line each: a big site's log stays readable.
    struct BatchCounts {
        std::string step;
        std::int64_t added = 0, updated = 0, failed = 0;
    };
    void count_in_batch(const std::string& step, bool written, bool update);
    void log_batch();
    BatchCounts batch_;
};

// The reason of an item whose place a row outside the map holds.
inline constexpr std::string_view kIdConflict = "ID冲突";
// The reasons of rows left as NuvokCMS has them.
inline constexpr std::string_view kBothChanged = "两边都已修改";
inline constexpr std::string_view kDeletedInNuvok = "NUVOKCMS中已删除";

// Two values as one key of target_keys.
std::string key_of(std::string_view a, std::string_view b);

}  // namespace dede::site_migration
