#pragma once
// Loads a backup into a server as the mariadb client would load a dump, but
// many statements to a round trip and DedeCMS's one-row INSERTs as
// multi-row ones: in a session like mysqldump's (NO_AUTO_VALUE_ON_ZERO, no
// strict mode, no key checks), in the backup's own character set. Only the
// statements the guard lets through are sent.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "source_backup/backup_files.h"
#include "source_backup/backup_reader.h"
#include "source_backup/server_accounts.h"

namespace dede::backup_source {

struct LoadProgress {
    std::uintmax_t read = 0;  // bytes of the backup read, as stored
    std::uintmax_t total = 0;
};
using LoadProgressCallback = std::function<void(const LoadProgress&)>;

// "载入备份：12.5/250.0 MB（5%）"
std::string load_line(const LoadProgress& progress);

// Loads into `database`, which exists, on the server at `socket`, as
// `account`. `progress` is called after every piece read.
[[nodiscard]] LoadResult load_backup(const BackupFiles& files, const std::string& socket,
                                     const Account& account, const std::string& database,
                                     const LoadProgressCallback& progress, const std::atomic<bool>& stop);

}  // namespace dede::backup_source
