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
    explicit FileLock(int fd) : fd_(fd) {}
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock() override { ::close(fd_); }  // closing ends the lock

private:
    int fd_;
};

std::string read_since(int fd) {
    char text[32] = {};
    const auto read = ::lseek(fd, 0, SEEK_SET) == 0 ? ::read(fd, text, sizeof text - 1) : -1;
    std::string since(text, read > 0 ? static_cast<std::size_t>(read) : 0);
    while (!since.empty() && (since.back() == '\n' || since.back() == '\0')) since.pop_back();
    return since;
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
    // A link planted at the lock's name is not followed.
    const int fd = platform::open_file(path, platform::OpenFor::lock_file);
    if (fd < 0) {
        answer.error = path.string() + "：" + std::strerror(errno);
        return answer;
    }
    const platform::LockAnswer locked = platform::lock_exclusively(fd);
    if (locked != platform::LockAnswer::taken) {
        const int error = errno;
        if (locked == platform::LockAnswer::busy) {
            answer.busy = true;
            answer.since = read_since(fd);
        } else {
            answer.error = path.string() + "：" + std::strerror(error);
        }
        ::close(fd);
        return answer;
    }
    const std::string since = current_time_text() + "\n";
    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0 ||
        ::write(fd, since.data(), since.size()) < 0) {
        // The lock holds all the same; only its time is not recorded.
    }
    answer.lock = std::make_unique<FileLock>(fd);
    return answer;
}

}  // namespace dede::sqlite_target
