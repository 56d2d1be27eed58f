#pragma once
// The whole-site run as the tests call it: a profile, and at will a fresh
// start, a progress callback, a stop flag and a batch size.

#include <atomic>
#include <cstdint>

#include "common/execution_log.h"
#include "site_run/site_run.h"

namespace dede::testing {

inline site_migration::RunResult run(const site_profile::SiteProfile& profile, bool fresh = false,
                                     const site_migration::ProgressCallback& progress = {},
                                     const std::atomic<bool>* stop = nullptr,
                                     std::int64_t batch_size = 1000) {
    static const std::atomic<bool> kNoStop{false};
    ExecutionLog log;
    site_migration::RunSettings settings{profile, fresh, false, batch_size};
    // Not a conditional expression: its two atomics would meet as bools, and
    // the run would watch a temporary copy.
    if (stop) return site_migration::run_site_migration(settings, *stop, progress, log);
    return site_migration::run_site_migration(settings, kNoStop, progress, log);
}

}  // namespace dede::testing
