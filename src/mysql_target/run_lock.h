#pragma once
// The run lock of a MySQL target: the server's named lock for the database
// (GET_LOCK), held by a connection of its own that stays idle for the run.
// The server ends the lock with that connection, so a run that dies leaves
// none behind; the idle time of the holder's connection tells since when.

#include "source/source_settings.h"
#include "target_rows/run_lock.h"

namespace dede::mysql_target {

RunLockAnswer take_run_lock(const SourceSettings& settings);

}  // namespace dede::mysql_target
