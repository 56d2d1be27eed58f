#pragma once
// What a dry run adds to its counts: the detail URLs the run will set, and
// what it will leave out of each content kind and why.

#include <vector>

#include "site_run/site_run.h"

namespace dede::site_migration {

class StepHelpers;

// Sets the detail URLs' total to what the run will have written (the
// target has none of them before its first run); fills the result's
// left_out. False when the source was lost.
[[nodiscard]] bool complete_dry_run(StepHelpers& helpers, std::vector<StepProgress>& counted);

}  // namespace dede::site_migration
