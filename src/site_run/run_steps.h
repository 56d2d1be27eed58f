#pragma once
// The steps of a whole-site run, in the order of the typical migration:
// categories, each content kind, single pages, tags, links, detail URLs.
// Each step counts what it will handle, then streams: read a batch, plan its
// rows with the buttons' row building, write them, report progress.

#include <atomic>
#include <string>

#include "site_run/site_run.h"

namespace dede {
class SourceReader;
class TargetWriter;
}  // namespace dede

namespace dede::site_migration {

class FileAddresses;

struct RunContext {
    const SiteProfile& profile;
    SourceReader& source;
    TargetWriter& target;
    const std::atomic<bool>& stop;
    const ProgressCallback& progress;
    RunResult& result;
    bool dry_run;
    std::int64_t batch_size;
    FileAddresses* files = nullptr;  // with [files]: the rows' file addresses are rewritten and collected
    std::int64_t tag_batch_items = 20000;  // items per tags batch
    // This run in the migration map: its number (one more than the last) and start time.
    std::int64_t run_number = 0;
    std::string run_time{};
    bool write_map = true;  // off only in the benchmark of the map's cost
    bool update = false;    // rows whose DedeCMS values changed are rewritten in place
};

// Why the profile cannot run (a table prefix or custom model that would
// change what the SQL does); empty when it can. Checked before anything is opened.
std::string profile_refusal(const SiteProfile& profile);

void run_steps(RunContext& context);

// Items per source batch and per resume question.
inline constexpr std::int64_t kRunBatchSize = 1000;

}  // namespace dede::site_migration
