#include "sqlite_target/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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
    const ssize_t read = ::pread(fd, text, sizeof text - 1, 0);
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
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        answer.error = path.string() + "：" + std::strerror(errno);
        return answer;
    }
    // An flock belongs to this open file, so a second run in the same process is refused too.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK) {
            answer.busy = true;
            answer.since = read_since(fd);
        } else {
            answer.error = path.string() + "：" + std::strerror(error);
        }
        ::close(fd);
        return answer;
    }
    const std::string since = current_time_text() + "\n";
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, since.data(), since.size(), 0) < 0) {
        // The lock holds all the same; only its time is not recorded.
    }
    answer.lock = std::make_unique<FileLock>(fd);
    return answer;
}

}  // namespace dede::sqlite_target
