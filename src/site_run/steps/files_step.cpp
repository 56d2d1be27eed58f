// The site's files: after the rows, the addresses the run collected are
// copied or downloaded (site_run/files_run.h).

#include "site_run/files_run.h"
#include "site_run/steps/steps.h"

namespace dede::site_migration {

Step files_step(StepRunner& runner) {
    // Its total is known once the rows have been read.
    return {.count = [] { return std::optional<std::int64_t>(0); },
            .stream = [&runner](StepTracker& tracker) { return run_files_step(runner.context(), tracker); }};
}

}  // namespace dede::site_migration
