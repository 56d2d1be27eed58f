#pragma once
// Loads a backup into a server as the mariadb client would load a dump, but
// many statements to a round trip: in a session like mysqldump's
// (NO_AUTO_VALUE_ON_ZERO, no strict mode, no key checks), in the backup's
// own character set.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "source_backup/backup_files.h"

namespace dede::backup_source {

struct LoadProgress {
    std::uintmax_t read = 0;  // bytes of the backup read, as stored
    std::uintmax_t total = 0;
};
using LoadProgressCallback = std::function<void(const LoadProgress&)>;

// "载入备份：12.5/250.0 MB（5%）"
std::string load_line(const LoadProgress& progress);

enum class LoadProblem {
    none,
    not_sql,    // the backup's first statement is not SQL, or it holds binary bytes
    truncated,  // the last statement is cut off
    failed,     // the server refused a statement, or a file could not be read
    stopped,    // the stop flag was set
};

struct LoadResult {
    LoadProblem problem = LoadProblem::none;
    std::string message;  // "FILE:LINE: ..." where a statement is to blame
};

// The character set a dump's text is in: its first SET NAMES, else the first
// table definition's CHARSET, else utf8mb4.
std::string dump_charset(std::string_view head);

// Loads into `database` (created when missing) on the server at `socket`,
// as root without a password. `progress` is called after every batch.
[[nodiscard]] LoadResult load_backup(const BackupFiles& files, const std::string& socket,
                                     const std::string& database, const LoadProgressCallback& progress,
                                     const std::atomic<bool>& stop);

}  // namespace dede::backup_source
