#include "source_backup/disk_space.h"

#include <mntent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>

namespace dede::backup_source {

namespace fs = std::filesystem;

namespace {

// Less room than this is a full disk: MariaDB writes tables and logs in
// pieces far larger.
constexpr std::uintmax_t kFullBelow = std::uintmax_t{1} << 20;
constexpr auto kPollPause = std::chrono::milliseconds(100);

// The server's words when a write found the disk full (errno 28, ENOSPC).
constexpr std::string_view kFullWords[] = {"Errcode: 28", "No space left on device", "Disk is full"};

// `path`, or the nearest folder above it that exists.
fs::path existing(fs::path path) {
    std::error_code ec;
    while (!fs::exists(path, ec) && path.has_relative_path()) path = path.parent_path();
    return path;
}

struct MountsCloser {
    void operator()(FILE* file) const { endmntent(file); }
};

}  // namespace

std::string disk_name(const fs::path& path) {
    std::error_code ec;
    const fs::path place = fs::weakly_canonical(existing(fs::absolute(path)), ec);
    struct stat of_path {};
    if (stat(place.c_str(), &of_path) != 0) return path.string();
    const std::unique_ptr<FILE, MountsCloser> mounts(setmntent("/proc/self/mounts", "r"));
    if (!mounts) return path.string();
    std::string best_point, best;
    // The deepest mount point above the path on the same device: mounts may
    // lie on each other.
    while (const mntent* entry = getmntent(mounts.get())) {
        const std::string mount_point = entry->mnt_dir;
        struct stat of_mount {};
        if (stat(entry->mnt_dir, &of_mount) != 0 || of_mount.st_dev != of_path.st_dev) continue;
        const auto [end, unused] = std::mismatch(mount_point.begin(), mount_point.end(),
                                                 place.native().begin(), place.native().end());
        if (end != mount_point.end()) continue;
        if (!best.empty() && mount_point.size() <= best_point.size()) continue;
        best_point = mount_point;
        best = mount_point + "（" + entry->mnt_fsname + "，" + entry->mnt_type + "）";
    }
    return best.empty() ? path.string() : best;
}

bool disk_full(const fs::path& path) {
    struct statvfs space {};
    if (statvfs(existing(path).c_str(), &space) != 0) return false;
    // The server runs as root when dede2nuvok does, and root may use the
    // blocks a file system keeps back for it.
    const std::uintmax_t blocks = geteuid() == 0 ? space.f_bfree : space.f_bavail;
    return blocks * space.f_frsize < kFullBelow;
}

DiskWatch::DiskWatch(fs::path folder, fs::path server_log, std::function<void()> on_full)
    : folder_(std::move(folder)),
      server_log_(std::move(server_log)),
      on_full_(std::move(on_full)),
      thread_([this](const std::stop_token& stop) { watch(stop); }) {}

DiskWatch::~DiskWatch() { stop(); }

void DiskWatch::stop() {
    thread_.request_stop();
    if (thread_.joinable()) thread_.join();
}

void DiskWatch::watch(const std::stop_token& stop) {
    while (!stop.stop_requested()) {
        if (disk_full(folder_) || log_says_full()) {
            full_ = true;
            on_full_();
            return;
        }
        std::this_thread::sleep_for(kPollPause);
    }
}

bool DiskWatch::log_says_full() {
    std::ifstream log(server_log_, std::ios::binary);
    if (!log) return false;
    log.seekg(static_cast<std::streamoff>(log_read_));
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    // A line cut at the end is read again whole next time.
    const std::size_t whole = text.rfind('\n');
    if (whole == std::string::npos) return false;
    text.resize(whole + 1);
    log_read_ += text.size();
    for (std::string_view words : kFullWords)
        if (text.find(words) != std::string::npos) return true;
    return false;
}

}  // namespace dede::backup_source
