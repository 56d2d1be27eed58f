#include "source_backup/disk_space.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>

#include "common/platform.h"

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

}  // namespace

std::string disk_name(const fs::path& path) {
    std::error_code ec;
    const fs::path place = fs::weakly_canonical(existing(fs::absolute(path)), ec);
    return ec ? path.string() : platform::disk_name(place);
}

bool disk_full(const fs::path& path) {
    std::error_code ec;
    const fs::space_info space = fs::space(existing(path), ec);
    if (ec) return false;
    // The server runs as root when dede2nuvok does, and root may use the
    // blocks a file system keeps back for it.
    return (platform::is_administrator() ? space.free : space.available) < kFullBelow;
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
