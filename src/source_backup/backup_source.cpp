/*
 * Turns a backup path into a running private server that holds its tables, or into a failure with
 * a message. The backup's files and load settings are hashed, and the hash names a cache folder; a
 * mark file in it tells a finished copy from a half-made one. Without the mark, the statements are
 * checked, the server is started, its accounts are made, and the load runs under a disk watch. The
 * mark is written last, so a run that ends early is loaded afresh next time.
 */
#include "source_backup/backup_source.h"

#include <cstdlib>
#include <fstream>

#include "common/platform.h"
#include "source_backup/content_hash.h"
#include "source_backup/disk_space.h"

namespace dede::backup_source {

namespace fs = std::filesystem;

namespace {
// Only the presence of this file counts; the backup path written into it is not read back here.
constexpr const char* kLoadedMark = "loaded";
// Part of every copy's name: a copy loaded before the statements were
// read first is never taken for one that was.
constexpr const char* kCopyKind = "guarded-1";

// Cut-off files and failures reported by the server or in reading fall to the default, broken.
BackupProblem problem_of(LoadProblem problem) {
    switch (problem) {
        case LoadProblem::not_sql:
        case LoadProblem::refused:
            return BackupProblem::unusable;
        case LoadProblem::stopped:
            return BackupProblem::stopped;
        default:
            return BackupProblem::broken;
    }
}

// `folder` is the one copy's folder, so its parent is the cache folder the user is told about.
BackupFailure full_disk(const fs::path& folder) {
    return {BackupProblem::disk_full, "磁盘已满：缓存目录 " + folder.parent_path().string() + " 所在的磁盘 " +
                                          disk_name(folder) + "没有空间了，备份未能载入。请腾出空间（或把 " +
                                          platform::cache_folder_variable() +
                                          " 设到空间足够的磁盘上）后再试"};
}
}  // namespace

fs::path backup_cache_folder() { return platform::user_cache_folder() / "dede2nuvok" / "backups"; }

std::variant<BackupSource, BackupFailure> open_backup_source(const fs::path& backup,
                                                             const std::string& database,
                                                             const BackupOptions& options,
                                                             const LoadProgressCallback& progress,
                                                             const std::atomic<bool>& stop) {
    std::string error;
    std::optional<BackupFiles> files = find_backup_files(backup, error);
    if (!files) return BackupFailure{BackupProblem::unusable, error};
    // Set before hashing, checking and loading, so that all three go by the same character set.
    files->charset = options.charset;
    std::vector<std::string> gaps = missing_parts(*files);
    if (!gaps.empty() && !options.allow_incomplete) {
        std::string names;
        for (const std::string& gap : gaps) names += (names.empty() ? "" : "；") + gap;
        return BackupFailure{BackupProblem::broken,
                             backup.string() + "：备份不完整，备份未载入：" + names +
                                 "。请补上这些文件；若这些表在网站上本来就是空的，可在配置的 [source] 中写 "
                                 "allow_incomplete = true 后再运行"};
    }
    // A copy read in another character set is another copy.
    const std::string hash =
        content_hash(*files, kCopyKind + database + (options.charset.empty() ? "" : "/" + options.charset));
    // An empty hash must not go on: it would name the cache folder itself, which the removals
    // below would then empty.
    if (hash.empty()) return BackupFailure{BackupProblem::broken, backup.string() + "：无法读取"};
    const fs::path folder = backup_cache_folder() / hash.substr(0, 32);
    const fs::path runs = backup_cache_folder().parent_path() / "run";
    std::error_code ec;
    // An error while looking for the mark counts as no mark, which leads to a fresh load.
    const bool cached = !options.reload && fs::exists(folder / kLoadedMark, ec);
    if (!cached) {
        fs::remove_all(folder, ec);  // a copy half loaded, or one to load again
        // Every statement is read before any reaches a server.
        // An unknown version reads every versioned comment as code.
        const unsigned long version = PrivateServer::installed_version();
        const LoadResult checked = check_backup(*files, database, version ? version : 999998, stop);
        if (checked.problem != LoadProblem::none)
            return BackupFailure{problem_of(checked.problem), checked.message};
    }
    std::optional<PrivateServer> server = PrivateServer::start(folder / "data", runs, error);
    std::optional<ServerAccounts> accounts;
    if (server) accounts = make_accounts(server->socket(), database, error);
    if (!server || !accounts) {
        // Asked before the folder is removed, since the removal may free the very space that was
        // lacking.
        const bool full = disk_full(folder);
        BackupFailure failure = full ? full_disk(folder) : BackupFailure{BackupProblem::server, error};
        if (server) server->stop();
        // A finished copy outlives a failed start; only a folder made by this run is removed.
        if (!cached) fs::remove_all(folder, ec);
        return failure;
    }
    if (cached) return BackupSource(std::move(*server), accounts->read, false, folder, files->chosen, gaps);
    // The server would wait for space for ever: it is ended instead, which
    // ends the load.
    DiskWatch watch(folder, server->error_log_path(), [&server] { server->kill_now(); });
    LoadResult loaded = load_backup(*files, server->socket(), accounts->load, database, progress, stop);
    // The finishing step runs only after a whole load, and its failure discards the copy like any
    // other.
    if (loaded.problem == LoadProblem::none && !finish_load(server->socket(), accounts->load, error))
        loaded = {LoadProblem::failed, error};
    // Joins the watching thread, so that `full()` is final and its callback can no longer touch
    // `server`, which is stopped or moved from below.
    watch.stop();
    if (loaded.problem != LoadProblem::none || watch.full()) {
        // Also a server that refused a write on a full disk, rather than wait.
        const bool full = watch.full() || disk_full(folder);
        // The server is stopped first, because its data lie in the folder removed next.
        server->stop();
        BackupFailure failure =
            full ? full_disk(folder) : BackupFailure{problem_of(loaded.problem), loaded.message};
        fs::remove_all(folder, ec);
        return failure;
    }
    // Reached only once load and finish have both succeeded.
    std::ofstream(folder / kLoadedMark) << backup.string() << "\n";
    return BackupSource(std::move(*server), accounts->read, true, folder, files->chosen, std::move(gaps));
}

}  // namespace dede::backup_source
