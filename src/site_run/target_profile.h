#pragma once
// The connections a profile names, as the lower layers take them.

#include <memory>
#include <string>

#include "site_profile/site_profile.h"
#include "source/source_settings.h"
#include "target_rows/run_lock.h"
#include "target_rows/target_writer.h"

namespace dede {
class ExecutionLog;
}

namespace dede::site_migration {

SourceSettings source_settings(const site_profile::SourceProfile& source);
SourceSettings mysql_target_settings(const site_profile::TargetProfile& target);

// The writer of the profile's target kind, not yet open.
[[nodiscard]] std::unique_ptr<TargetWriter> make_target_writer(const site_profile::TargetProfile& target,
                                                               ExecutionLog& log);

// The target's run lock: held by this run, or why not.
RunLockAnswer take_run_lock(const site_profile::TargetProfile& target);

// The profile's target opened and, for a run that writes, locked for the
// run's lifetime (a run that only reads takes no lock).
struct OpenedTarget {
    RunLockAnswer lock;  // declared first, so that it ends after the writer
    std::unique_ptr<TargetWriter> writer;
    std::string refusal;  // why nothing may be written; empty when opened (and locked)
};
// A target that is not a NuvokCMS database (a missing file, a text file,
// another program's database) is refused before anything is written.
[[nodiscard]] OpenedTarget open_target(const site_profile::TargetProfile& target, ExecutionLog& log,
                                       bool writes);

// The same refusal for a SQLite file, asked before a command writes its log
// and report beside the file; empty when the file may be a target (a MySQL
// target is told when the run opens it).
std::string target_refusal_before_open(const site_profile::TargetProfile& target);

// The same for a step that runs alone, after the profile's own checks: the
// refusal says why the profile cannot run, or why the target cannot be
// opened (or locked).
[[nodiscard]] OpenedTarget open_profile_target(const site_profile::SiteProfile& profile, ExecutionLog& log,
                                               bool writes);

}  // namespace dede::site_migration
