/*
 * Turns the counts of a running step into a speed and a time left, and hands them to the progress
 * callback; step_ refers into progress_, so what changes in the step goes out with the next
 * report.
 */
#include "site_run/step_tracker.h"

namespace dede::site_migration {

StepTracker::StepTracker(const ProgressCallback& callback, std::size_t index, std::size_t count,
                         StepProgress step)
    : callback_(callback) {
    progress_.step_index = index;
    progress_.step_count = count;
    step_ = std::move(step);
    report();
}

void StepTracker::report() {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    // 200 of 1000 rows in 4 seconds give 50 rows a second and 16 seconds left; before the first
    // row there is no speed to divide by.
    if (seconds > 0 && step_.done > 0) {
        step_.rows_per_second = static_cast<double>(step_.done) / seconds;
        step_.seconds_left =
            static_cast<double>(std::max<std::int64_t>(step_.total - step_.done, 0)) / step_.rows_per_second;
    }
    if (callback_) callback_(progress_);
}

const StepProgress& StepTracker::finish() {
    step_.finished = true;
    if (step_.done >= step_.total) step_.seconds_left = 0;
    report();
    return step_;
}

}  // namespace dede::site_migration
