#pragma once
// The files step alone, on a target migrated before: the file addresses are
// read from the target's rows, old-site ones made root-relative there, and
// the files copied or downloaded.

#include <atomic>

#include "site_run/site_run.h"

namespace dede {
class ExecutionLog;
}

namespace dede::site_migration {

// Refused when the profile has no [files] table or the target cannot be
// opened. Two steps: the rows' addresses, then the files.
[[nodiscard]] RunResult run_files_only(const site_profile::SiteProfile& profile,
                                       const std::atomic<bool>& stop, const ProgressCallback& progress,
                                       ExecutionLog& log, std::int64_t batch_size = 1000);

}  // namespace dede::site_migration
