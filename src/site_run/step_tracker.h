#pragma once
// Counts of the step that runs, and the progress callback that hears them.

#include <chrono>
#include <cstddef>

#include "site_run/site_run.h"

namespace dede::site_migration {

class StepTracker {
public:
    StepTracker(const ProgressCallback& callback, std::size_t index, std::size_t count, StepProgress step);

    void add_written() { ++step_.written, ++step_.done, report(); }
    void add_already_there() { ++step_.already_there, ++step_.done, report(); }
    void add_failed() { ++step_.failed, ++step_.done, report(); }
    // A row handed to a target whose outcome comes later: it is done now, and
    // counts as written or failed once settled.
    void add_sent() { ++step_.done, report(); }
    void settle(bool written) { ++(written ? step_.written : step_.failed); }
    // For a step that can count only when it starts.
    void set_total(std::int64_t total) { step_.total = total; }
    const StepProgress& finish();
    const StepProgress& step() const { return step_; }

private:
    void report();

    const ProgressCallback& callback_;
    Progress progress_;
    StepProgress& step_ = progress_.step;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace dede::site_migration
