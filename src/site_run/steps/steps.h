#pragma once
// The steps of a whole-site run, one file each; run_steps.cpp lists them in
// the order of the typical migration. A new step is one more file here and
// one more entry in that list.

#include "site_run/step_runner.h"

namespace dede::site_migration {

struct ContentKind;

Step categories_step(StepRunner& runner);
Step content_step(StepRunner& runner, const ContentKind& kind);
Step pages_step(StepRunner& runner);
Step tags_step(StepRunner& runner);
Step links_step(StepRunner& runner);
Step urls_step(StepRunner& runner);

}  // namespace dede::site_migration
