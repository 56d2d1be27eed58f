#pragma once
// A hash of a backup's content, which names its loaded copy in the cache:
// the same bytes find the same copy, changed bytes a new one.

#include <string>

#include "source_backup/backup_files.h"

namespace dede::backup_source {

// SHA-256 over `kind` (how the copy is loaded) and every file's name and
// bytes, in load order, as hex; empty when a file cannot be read.
std::string content_hash(const BackupFiles& files, const std::string& kind);

}  // namespace dede::backup_source
