#pragma once
// The steps of a whole-site run, one file each; the step table
// (site_run/step_table.cpp) lists them in the order of the typical migration
// and gives each its name and label.

#include "site_run/step_helpers.h"

namespace dede::site_migration {

struct ContentKind;

Step categories_step(StepHelpers& helpers);
Step content_step(StepHelpers& helpers, const ContentKind& kind);
Step pages_step(StepHelpers& helpers);
Step tags_step(StepHelpers& helpers);
Step links_step(StepHelpers& helpers);
Step labels_step(StepHelpers& helpers);
Step ad_labels_step(StepHelpers& helpers);
Step fields_step(StepHelpers& helpers);
Step field_values_step(StepHelpers& helpers);
Step settings_step(StepHelpers& helpers);
Step member_groups_step(StepHelpers& helpers);
Step members_step(StepHelpers& helpers);
Step comments_step(StepHelpers& helpers);
Step guestbook_step(StepHelpers& helpers);
Step slides_step(StepHelpers& helpers);
// The site has published documents flagged f: a site without any takes no slide step.
bool flagged_documents(const StepHelpers& helpers);
Step detail_urls_step(StepHelpers& helpers);
Step files_step(StepHelpers& helpers);
Step addresses_step(StepHelpers& helpers);

}  // namespace dede::site_migration
