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
#include <vector>

#include "source_backup/backup_loader.h"
#include "source_backup/private_server.h"
#include "source_backup/server_accounts.h"

namespace dede::backup_source {

// (the user's cache folder: $XDG_CACHE_HOME or ~/.cache, %LOCALAPPDATA% on
// Windows)/dede2nuvok/backups: one folder per backup.
std::filesystem::path backup_cache_folder();

struct BackupOptions {
    bool reload = false;  // load again even when the cache holds the backup
    // Load a DedeCMS backup folder that lacks some tables' data, rather
    // than refuse it; what it lacks is then told (`BackupSource::gaps`).
    bool allow_incomplete = false;
    std::string charset{};  // of the text; empty: as the backup says or its bytes are
};

// The server that serves the loaded backup, for as long as this object lives.
class BackupSource {
public:
    const std::string& socket() const { return server_.socket(); }
    // The account that may read the loaded tables, for this run only.
    const Account& reader() const { return reader_; }
    bool loaded_now() const { return loaded_now_; }  // false: taken from the cache
    const std::filesystem::path& folder() const { return folder_; }
    pid_t server_pid() const { return server_.pid(); }
    // Which backup of a folder of several was taken; empty for the only one.
    const std::string& chosen() const { return chosen_; }
    // What an incomplete backup lacks, where `allow_incomplete` let it load.
    const std::vector<std::string>& gaps() const { return gaps_; }

    BackupSource(PrivateServer server, Account reader, bool loaded_now, std::filesystem::path folder,
                 std::string chosen, std::vector<std::string> gaps)
        : server_(std::move(server)),
          reader_(std::move(reader)),
          loaded_now_(loaded_now),
          folder_(std::move(folder)),
          chosen_(std::move(chosen)),
          gaps_(std::move(gaps)) {}

private:
    PrivateServer server_;
    Account reader_;
    bool loaded_now_;
    std::filesystem::path folder_;
    std::string chosen_;
    std::vector<std::string> gaps_;
};

enum class BackupProblem {
    unusable,   // not a backup: a missing path, a folder of other files, not SQL, a statement refused
    broken,     // truncated, incomplete, refused by the server, or unreadable
    server,     // the private server could not start (mariadbd missing ...)
    disk_full,  // the cache's disk ran full
    stopped,
};

struct BackupFailure {
    BackupFailure(BackupProblem problem, std::string message, std::vector<std::string> other_prefixes = {})
        : problem(problem), message(std::move(message)), other_prefixes(std::move(other_prefixes)) {}

    BackupProblem problem;
    std::string message;
    // A backup whose DedeCMS tables are under other prefixes than the
    // profile's: those prefixes, for callers that word the advice themselves.
    std::vector<std::string> other_prefixes;
};

// Starts the server over the cached copy of the backup, loading it first when
// the cache lacks it (or `reload`): every statement is read before the
// server starts, and one that does more than load DedeCMS's tables ends it
// there. A failed load leaves nothing in the cache; a load that fills the
// cache's disk is ended and the disk named.
[[nodiscard]] std::variant<BackupSource, BackupFailure> open_backup_source(
    const std::filesystem::path& backup, const std::string& database, const BackupOptions& options,
    const LoadProgressCallback& progress, const std::atomic<bool>& stop);

}  // namespace dede::backup_source
