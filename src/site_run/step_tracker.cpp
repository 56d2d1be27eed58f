#include "site_run/step_tracker.h"

namespace dede::site_migration {

StepTracker::StepTracker(const ProgressCallback& callback, std::size_t index, std::size_t count,
                         StepProgress step, RunShare run)
    : callback_(callback), run_(run) {
    progress_.step_index = index;
    progress_.step_count = count;
    step_ = std::move(step);
    report();
}

void StepTracker::report() {
    const auto now = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const std::int64_t step_left = std::max<std::int64_t>(step_.total - step_.done, 0);
    if (seconds > 0 && step_.done > 0) {
        step_.rows_per_second = static_cast<double>(step_.done) / seconds;
        step_.seconds_left = static_cast<double>(step_left) / step_.rows_per_second;
    }
    // The current step at its own pace, the steps still to come at the whole
    // run's so far: steps differ in speed, and the whole run never ends
    // before the step it is in.
    const double run_seconds = std::chrono::duration<double>(now - run_.start).count();
    const std::int64_t run_done = run_.rows_before + step_.done;
    if (run_seconds > 0 && run_done > 0) {
        const double per_row = run_seconds / static_cast<double>(run_done);
        const double this_step =
            step_.seconds_left >= 0 ? step_.seconds_left : static_cast<double>(step_left) * per_row;
        progress_.run_seconds_left = this_step + static_cast<double>(run_.rows_after) * per_row;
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
