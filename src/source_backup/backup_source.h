#pragma once
// A DedeCMS site read from its backup: the backup loaded into a private
// MariaDB server, kept in the user's cache folder under a hash of the
// backup's content, so that a repeated run starts without loading again.

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "source_backup/backup_loader.h"
#include "source_backup/private_server.h"

namespace dede::backup_source {

// (the user's cache folder: $XDG_CACHE_HOME or ~/.cache, %LOCALAPPDATA% on
// Windows)/dede2nuvok/backups: one folder per backup.
std::filesystem::path backup_cache_folder();

struct BackupOptions {
    bool reload = false;  // load again even when the cache holds the backup
};

// The server that serves the loaded backup, for as long as this object lives.
class BackupSource {
public:
    const std::string& socket() const { return server_.socket(); }
    bool loaded_now() const { return loaded_now_; }  // false: taken from the cache
    const std::filesystem::path& folder() const { return folder_; }
    pid_t server_pid() const { return server_.pid(); }

    BackupSource(PrivateServer server, bool loaded_now, std::filesystem::path folder)
        : server_(std::move(server)), loaded_now_(loaded_now), folder_(std::move(folder)) {}

private:
    PrivateServer server_;
    bool loaded_now_;
    std::filesystem::path folder_;
};

enum class BackupProblem {
    unusable,   // not a backup: a missing path, a folder of other files, not SQL
    broken,     // truncated, refused by the server, or unreadable
    server,     // the private server could not start (mariadbd missing ...)
    disk_full,  // the cache's disk ran full
    stopped,
};

struct BackupFailure {
    BackupFailure(BackupProblem problem, std::string message, std::string other_prefix = {})
        : problem(problem), message(std::move(message)), other_prefix(std::move(other_prefix)) {}

    BackupProblem problem;
    std::string message;
    // A backup whose DedeCMS tables are under another prefix than the
    // profile's: that prefix, for callers that word the advice themselves.
    std::string other_prefix;
};

// Starts the server over the cached copy of the backup, loading it first when
// the cache lacks it (or `reload`). A failed load leaves nothing in the cache;
// a load that fills the cache's disk is ended and the disk named.
[[nodiscard]] std::variant<BackupSource, BackupFailure> open_backup_source(
    const std::filesystem::path& backup, const std::string& database, const BackupOptions& options,
    const LoadProgressCallback& progress, const std::atomic<bool>& stop);

}  // namespace dede::backup_source
