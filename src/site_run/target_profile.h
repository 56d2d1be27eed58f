#pragma once
// The connections a profile names, as the lower layers take them.

#include <memory>

#include "site_profile/site_profile.h"
#include "source/source_settings.h"
#include "target_rows/run_lock.h"
#include "target_rows/target_writer.h"

namespace dede {
class ExecutionLog;
}

namespace dede::site_migration {

SourceSettings source_settings(const SourceProfile& source);
SourceSettings mysql_target_settings(const TargetProfile& target);

// The writer of the profile's target kind, not yet open.
std::unique_ptr<TargetWriter> make_target_writer(const TargetProfile& target, ExecutionLog& log);

// The target's run lock: held by this run, or why not.
RunLockAnswer take_run_lock(const TargetProfile& target);
// Why a run that did not get the lock writes nothing; empty when it holds it.
std::string run_lock_refusal(const RunLockAnswer& answer);

}  // namespace dede::site_migration
