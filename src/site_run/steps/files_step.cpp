// The site's files: after the rows, the addresses the run collected are
// copied or downloaded (site_run/files_run.h).

#include "site_run/files_run.h"
#include "site_run/steps/steps.h"

namespace dede::site_migration {

Step files_step(StepHelpers& helpers) {
    // Its total is known once the rows have been read.
    return {
        .count = [] { return std::optional<std::int64_t>(0); },
        .stream = [&helpers](StepTracker& tracker) { return run_files_step(helpers.context(), tracker); }};
}

}  // namespace dede::site_migration
