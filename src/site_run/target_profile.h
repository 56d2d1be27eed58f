#pragma once
// The connections a profile names, as the lower layers take them.

#include <memory>

#include "site_profile/site_profile.h"
#include "source/source_settings.h"
#include "target_rows/target_writer.h"

namespace dede {
class ExecutionLog;
}

namespace dede::site_migration {

SourceSettings source_settings(const SourceProfile& source);
SourceSettings mysql_target_settings(const TargetProfile& target);

// The writer of the profile's target kind, not yet open.
std::unique_ptr<TargetWriter> make_target_writer(const TargetProfile& target, ExecutionLog& log);

// The profile's target, open, for a step that runs alone; nothing, with
// `refusal` set, when the profile cannot run or the target cannot be opened.
std::unique_ptr<TargetWriter> open_target(const SiteProfile& profile, ExecutionLog& log,
                                          std::string& refusal);

}  // namespace dede::site_migration
