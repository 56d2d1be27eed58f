#include "sqlite_target/run_lock.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/platform.h"
#include "common/time_text.h"

namespace dede::sqlite_target {

namespace {

class FileLock : public RunLock {
public:
    FileLock(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock() override { ::close(fd_); }  // closing ends the lock

    // A lock file removed (or replaced) lets a second run lock a new file of
    // the same name: the lock this run holds then guards nothing.
    std::string lost() override {
        if (platform::names_open_file(path_, fd_)) return {};
        return "锁文件 " + path_.string() + " 已被删除或换成了另一个文件";
    }

private:
    int fd_;
    std::filesystem::path path_;
};

std::string open_failure(const std::filesystem::path& path, int error) {
    if (error == ELOOP || error == EMLINK)
        return path.string() +
               "：锁文件是一个链接或不是普通文件，为免写到别的文件，已拒绝使用它（请删除它后再运行）";
    return path.string() + "：" + std::strerror(error);
}

std::string read_since(int fd) {
    char text[32] = {};
    const auto read = ::lseek(fd, 0, SEEK_SET) == 0 ? ::read(fd, text, sizeof text - 1) : -1;
    std::string since(text, read > 0 ? static_cast<std::size_t>(read) : 0);
    while (!since.empty() && (since.back() == '\n' || since.back() == '\0')) since.pop_back();
    // Anyone may write the file: only a time as a run writes it is shown.
    return lock_time_or_nothing(since);
}

}  // namespace

std::filesystem::path run_lock_file(const std::filesystem::path& database) {
    std::filesystem::path file = database;
    file += ".dede2nuvok-lock";
    return file;
}

RunLockAnswer take_run_lock(const std::filesystem::path& database) {
    RunLockAnswer answer;
    const std::filesystem::path path = run_lock_file(database);
    // A link planted at the lock's name is neither followed nor truncated.
    const int fd = platform::open_file(path, platform::OpenFor::lock_file);
    if (fd < 0) {
        answer.error = open_failure(path, errno);
        return answer;
    }
    const platform::LockAnswer locked = platform::lock_exclusively(fd);
    if (locked != platform::LockAnswer::taken) {
        const int error = errno;
        if (locked == platform::LockAnswer::busy) {
            answer.busy = true;
            answer.since = read_since(fd);
        } else {
            answer.error = open_failure(path, error);
        }
        ::close(fd);
        return answer;
    }
    const std::string since = current_time_text() + "\n";
    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0 ||
        ::write(fd, since.data(), since.size()) < 0) {
        // The lock holds all the same; only its time is not recorded.
    }
    answer.lock = std::make_unique<FileLock>(fd, path);
    return answer;
}

}  // namespace dede::sqlite_target
