#pragma once
// The steps of a whole-site run, one file each; the step table
// (site_run/step_table.cpp) lists them in the order of the typical migration
// and gives each its name and label.

#include "site_run/step_runner.h"

namespace dede::site_migration {

struct ContentKind;

Step categories_step(StepRunner& runner);
Step content_step(StepRunner& runner, const ContentKind& kind);
Step pages_step(StepRunner& runner);
Step tags_step(StepRunner& runner);
Step links_step(StepRunner& runner);
Step detail_urls_step(StepRunner& runner);
Step files_step(StepRunner& runner);
Step addresses_step(StepRunner& runner);

}  // namespace dede::site_migration
