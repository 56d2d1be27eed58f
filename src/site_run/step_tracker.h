#pragma once
// Counts of the step that runs, and the progress callback that hears them.

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "site_run/site_run.h"

namespace dede::site_migration {

// Where a step stands in its run, for the whole run's time left.
struct RunShare {
    std::int64_t rows_before = 0;  // of the steps already run
    std::int64_t rows_after = 0;   // of the steps still to come
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

class StepTracker {
public:
    StepTracker(const ProgressCallback& callback, std::size_t index, std::size_t count, StepProgress step,
                RunShare run = {});

    void add_written() { ++step_.written, ++step_.done, report(); }
    void add_already_there() { ++step_.already_there, ++step_.done, report(); }
    // Mapped, but its DedeCMS values changed since it was written, and left as it is.
    void add_changed() { ++step_.already_there, ++step_.changed, ++step_.done, report(); }
    // Mapped, changed in DedeCMS and in NuvokCMS, and left as NuvokCMS has it.
    void add_both_changed() { ++step_.already_there, ++step_.both_changed, ++step_.done, report(); }
    // Mapped, deleted in NuvokCMS, and left deleted.
    void add_deleted_in_nuvok() { ++step_.already_there, ++step_.deleted_in_nuvok, ++step_.done, report(); }
    // A forced update that replaced an edit made in NuvokCMS, once it is written.
    void add_replaced() { ++step_.replaced; }
    void add_withdrawn() { ++step_.withdrawn; }
    void add_failed() { ++step_.failed, ++step_.done, report(); }
    // A row handed to a target whose outcome comes later: it is done now, and
    // counts as written or failed once settled.
    void add_sent() { ++step_.done, report(); }
    void settle(bool written, bool update = false) {
        ++(written ? (update ? step_.updated : step_.written) : step_.failed);
    }
    // For a step that can count only when it starts.
    void set_total(std::int64_t total) { step_.total = total; }
    const StepProgress& finish();
    const StepProgress& step() const { return step_; }

private:
    void report();

    const ProgressCallback& callback_;
    RunShare run_;
    Progress progress_;
    StepProgress& step_ = progress_.step;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace dede::site_migration
