#pragma once
// The disk that the cache lies on, watched while a backup loads: MariaDB
// does not fail on a full disk, it waits for space (MyISAM and Aria retry
// every minute), so the load would hang. The watch sees the disk run full
// and says so, so that the load can be ended and the disk named.

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace dede::backup_source {

// The file system `path` lies on, as its mount point, device and type:
// "/mnt/cache（tmpfs，tmpfs）"; the path itself when none is found.
std::string disk_name(const std::filesystem::path& path);

// True when the file system of `path` has (all but) no space left that the
// server may use.
bool disk_full(const std::filesystem::path& path);

// Calls `on_full` once, from a thread of its own, when the disk of `folder`
// runs full or the server's log at `server_log` says it did; stops with
// this object.
class DiskWatch {
public:
    DiskWatch(std::filesystem::path folder, std::filesystem::path server_log, std::function<void()> on_full);
    ~DiskWatch();
    DiskWatch(const DiskWatch&) = delete;
    DiskWatch& operator=(const DiskWatch&) = delete;

    // Ends the watch and waits for its thread.
    void stop();
    bool full() const { return full_; }

private:
    void watch(const std::stop_token& stop);
    bool log_says_full();

    std::filesystem::path folder_;
    std::filesystem::path server_log_;
    std::function<void()> on_full_;
    std::uintmax_t log_read_ = 0;  // bytes of the log already looked at
    std::atomic<bool> full_{false};
    std::jthread thread_;  // last: it starts once the rest is set
};

}  // namespace dede::backup_source
