/*
 * Makes and removes the folder of one server run, and clears away those of runs that were killed.
 * RunFolder::make first sweeps `runs`, then creates a folder and holds a lock on a file in it for
 * as long as the run lasts; a lock that can be taken therefore marks a run that is over. Folders
 * outside it are listed in a file inside, so that a later sweep finds them too. The remaining
 * functions choose the server's user and see to it that this user owns and can reach its folders.
 */
#include "source_backup/run_folder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <utility>

namespace dede::backup_source {

namespace fs = std::filesystem;

namespace {

constexpr const char* kLockName = "lock";
constexpr const char* kAlsoName = "also-remove";
constexpr const char* kSocketName = "mariadbd.sock";
// A Unix socket's path has room for 107 bytes; some are left over.
constexpr std::size_t kLongestSocket = 100;
// A folder without its lock yet is one being made, unless it is older.
constexpr auto kBeingMade = std::chrono::minutes(1);

// The temporary folders a run's folder lists as its own.
void remove_listed(const fs::path& list) {
    std::ifstream in(list);
    std::error_code ec;
    for (std::string line; std::getline(in, line);) {
        // A line counts only when it names a folder directly in the shared temporary folder with
        // the expected prefix; whatever else the list says is left alone.
        const fs::path folder = line;
        if (folder.parent_path() == shared_temp_folder() &&
            folder.filename().string().starts_with("dede2nuvok-"))
            fs::remove_all(folder, ec);
    }
}

// Removes the folder of a run that ended without removing it: its lock is
// free (the kernel frees it with the process).
void remove_if_ended(const fs::path& folder) {
    std::error_code ec;
    const int lock = open((folder / kLockName).c_str(), O_RDONLY | O_CLOEXEC);
    // make() creates the folder before its lock, so another process may see it without one for a
    // moment; only a folder older than kBeingMade is removed here.
    if (lock < 0) {
        const auto age = fs::file_time_type::clock::now() - fs::last_write_time(folder, ec);
        if (!ec && age > kBeingMade) fs::remove_all(folder, ec);
        return;
    }
    if (flock(lock, LOCK_EX | LOCK_NB) == 0) {
        // The list lies in the folder itself, so it must be read before the folder goes.
        remove_listed(folder / kAlsoName);
        fs::remove_all(folder, ec);
    }
    close(lock);
}

}  // namespace

fs::path shared_temp_folder() {
    std::error_code ec;
    return fs::is_directory("/tmp", ec) ? fs::path("/tmp") : fs::temp_directory_path();
}

std::optional<ServerUser> server_user() {
    if (geteuid() != 0) return std::nullopt;
    for (const char* name : {"dede2nuvok", "nobody"}) {
        if (const passwd* entry = getpwnam(name)) return ServerUser{name, entry->pw_uid, entry->pw_gid};
    }
    return std::nullopt;
}

void give_to(const fs::path& path, const ServerUser& user, bool whole) {
    std::error_code ec;
    // lchown changes a symbolic link itself, not what it points to.
    if (lchown(path.c_str(), user.uid, user.gid) != 0 || !whole || !fs::is_directory(path, ec)) return;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(path, ec))
        if (lchown(entry.path().c_str(), user.uid, user.gid) != 0) return;
}

fs::path closed_to(const fs::path& path, const ServerUser& user) {
    fs::path folder;
    // Only the folders above `path` are tested, not `path` itself; to test a folder, pass a name
    // inside it.
    for (const fs::path& part : fs::absolute(path).parent_path()) {
        folder /= part;
        struct stat status {};
        if (stat(folder.c_str(), &status) != 0) break;  // made later, by us
        // One class of permission bits counts, as in the kernel: the owner's, else the group's,
        // else the others'. A folder of root's with mode 0700 is closed to nobody, as S_IXOTH is
        // not set.
        const mode_t pass = status.st_uid == user.uid   ? S_IXUSR
                            : status.st_gid == user.gid ? S_IXGRP
                                                        : S_IXOTH;
        if ((status.st_mode & pass) == 0) return folder;
    }
    return {};
}

std::optional<RunFolder> RunFolder::make(const fs::path& runs, const std::optional<ServerUser>& user,
                                         std::string& error) {
    std::error_code ec;
    fs::create_directories(runs, ec);
    for (const fs::directory_entry& entry : fs::directory_iterator(runs, ec))
        if (entry.is_directory(ec)) remove_if_ended(entry.path());
    std::string pattern = (runs / "XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        error = "无法建立目录 " + pattern;
        return std::nullopt;
    }
    // The lock lasts while any copy of this descriptor is open; O_CLOEXEC keeps a started program
    // from holding it after this process has ended.
    const int lock = open((fs::path(pattern) / kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0 || flock(lock, LOCK_EX) != 0) {
        if (lock >= 0) close(lock);
        fs::remove_all(pattern, ec);
        error = "无法建立目录 " + pattern;
        return std::nullopt;
    }
    // From here on `folder` owns the path and the lock, and its destructor cleans up on an early
    // return.
    RunFolder folder(pattern, lock);
    for (const char* inner : {"tmp", "files", "plugins"}) fs::create_directories(folder.path_ / inner, ec);
    // The folder's name, the socket's and two slashes add 21 bytes, so a `runs` path of 80 bytes
    // already moves the socket to a temporary folder.
    if ((folder.path_ / kSocketName).native().size() > kLongestSocket) {
        std::string short_pattern = (shared_temp_folder() / "dede2nuvok-XXXXXX").string();
        if (!mkdtemp(short_pattern.data())) {
            error = "无法建立临时目录 " + short_pattern;
            return std::nullopt;
        }
        folder.socket_folder_ = short_pattern;
        folder.remove_also(short_pattern);
        if (user) give_to(folder.socket_folder_, *user, false);
    }
    // Comes last, so that the lock, the list and the inner folders change owner as well.
    if (user) give_to(folder.path_, *user, true);
    return folder;
}

// The source is left with empty paths and lock -1, so its destructor removes nothing.
RunFolder::RunFolder(RunFolder&& other) noexcept
    : path_(std::exchange(other.path_, {})),
      socket_folder_(std::exchange(other.socket_folder_, {})),
      also_(std::exchange(other.also_, {})),
      lock_(std::exchange(other.lock_, -1)) {}

RunFolder::~RunFolder() { remove(); }

fs::path RunFolder::socket() const { return (socket_folder_.empty() ? path_ : socket_folder_) / kSocketName; }

void RunFolder::remove_also(const fs::path& folder) {
    also_.push_back(folder);
    std::ofstream(path_ / kAlsoName, std::ios::app) << folder.string() << "\n";
}

void RunFolder::remove() {
    std::error_code ec;
    for (const fs::path& folder : also_) fs::remove_all(folder, ec);
    also_.clear();
    // The lock is released after the removal, so that another start does not take the folder for
    // an ended run meanwhile. A second call finds everything cleared and does nothing.
    if (!path_.empty()) fs::remove_all(path_, ec);
    if (lock_ >= 0) close(lock_);
    path_.clear();
    socket_folder_.clear();
    lock_ = -1;
}

}  // namespace dede::backup_source
