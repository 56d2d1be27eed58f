#pragma once
// The run lock of a SQLite target: an flock on a file beside the database
// (DATABASE.dede2nuvok-lock) that holds the time the run took it. The
// kernel ends the lock with the process; the file itself stays, harmless.

#include <filesystem>

#include "target_rows/run_lock.h"

namespace dede::sqlite_target {

// The lock file of the database at `database`.
std::filesystem::path run_lock_file(const std::filesystem::path& database);

RunLockAnswer take_run_lock(const std::filesystem::path& database);

}  // namespace dede::sqlite_target
