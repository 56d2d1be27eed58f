#pragma once
// The files step as a step of the whole-site run: after the rows, the
// addresses the run collected are copied or downloaded, with progress and
// stop as for every step.

#include <string>

#include "site_run/run_steps.h"

namespace dede::site_migration {

class StepTracker;

// What a run stopped during its files step (or `dede2nuvok files`) says.
std::string files_stopped_message(const RunContext& context);

// False when a stop ended it.
[[nodiscard]] bool run_files_step(RunContext& context, StepTracker& tracker);

}  // namespace dede::site_migration
