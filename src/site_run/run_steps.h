#pragma once
// The steps of a whole-site run, in the order of the typical migration:
// categories, each content kind, single pages, tags, links, detail URLs.
// Each step counts what it will handle, then streams: read a batch, plan its
// rows with the buttons' row building, write them, report progress.

#include <atomic>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "site_run/site_run.h"
#include "step_kinds/step_kinds.h"
#include "target_rows/migration_map.h"

namespace dede {
class ExecutionLog;
class SourceReader;
class TargetWriter;
}  // namespace dede

namespace dede::site_files {
class FileAddresses;
}

namespace dede::site_migration {

struct StepKind;

// What every step of a run reads; built with designated initialisers.
struct RunContext {
    const site_profile::SiteProfile& profile;
    SourceReader& source;
    TargetWriter& target;
    const std::atomic<bool>& stop;
    const ProgressCallback& progress;
    RunResult& result;
    bool dry_run = false;
    std::int64_t batch_size = 1000;
    site_files::FileAddresses* files =
        nullptr;  // with [files]: the rows' file addresses are rewritten and collected
    std::int64_t tag_batch_items = 20000;  // items per tags batch
    // This run in the migration map: its number (one more than the last) and start time.
    std::int64_t run_number = 0;
    std::string run_time{};
    // The DedeCMS site's number in the map (map_site.h); every site's entries when not chosen.
    std::int64_t site = MigrationMap::kEverySite;
    bool write_map = true;         // off only in the benchmark of the map's cost
    bool update = false;           // rows whose DedeCMS values changed are rewritten in place
    bool force = false;            // RunSettings::force
    bool restore = false;          // RunSettings::restore
    std::string resume_command{};  // RunSettings::resume_command
    ExecutionLog* log = nullptr;   // for the run's own lines (the servers' versions, the counters)
    bool fresh = false;            // the target's tables are emptied first
    // Set when the server would not read the current step's table (missing,
    // crashed): that step ends, with these words, and the next one runs.
    std::string step_unread{};
    // The step table, and its facts (for the migration map).
    const std::vector<StepKind>* kinds = nullptr;
    std::span<const step_kinds::StepFacts> steps = step_kinds::standard_steps();
};

// How a stopped run goes on: "再次运行同一命令会从中断处继续", or the command
// that continues it after a fresh start.
std::string resume_advice(const RunContext& context);

// Why the profile cannot run (a table prefix or custom model that would
// change what the SQL does); empty when it can. Checked before anything is opened.
std::string profile_refusal(const site_profile::SiteProfile& profile);

void run_steps(RunContext& context);

// The boundary of a run: an exception that escapes `run` ends it as
// stopped, with the exception's words in its message.
void run_within_boundary(RunResult& result, const std::function<void(RunResult&)>& run);

// A run's result with its start, end and duration, within the boundary.
[[nodiscard]] RunResult timed_run(const std::function<void(RunResult&)>& run);

// Items per source batch and per resume question.
inline constexpr std::int64_t kRunBatchSize = 1000;

}  // namespace dede::site_migration
