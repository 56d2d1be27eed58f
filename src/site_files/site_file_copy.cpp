/*
 * Copies one file per call from one site root to the other and reports the outcome as a
 * FileResult. copy() resolves the address under both roots, compares an existing target with
 * same_bytes(), and only when they differ writes a TempFile through copy_bytes() and commits it.
 * Both helpers share the one open source descriptor and its read position. The constructor must
 * have succeeded before copy() is called, since copy() uses both roots without checking them.
 */
#include "site_files/site_file_copy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "common/platform.h"
#include "common/safe_file.h"

namespace dede::site_files {

namespace fs = std::filesystem;

namespace {
// An open file descriptor, closed when it goes.
class FileDescriptor {
public:
    // Takes ownership of fd. A negative value from a failed open is accepted; the caller tests
    // get(), and nothing is closed.
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor number twice, perhaps after it had been given to
    // another file.
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// read() may return less than asked, so this goes on until size bytes are in. The end of the file
// before that counts as failure, as does any error but an interrupted call.
bool read_fully(int fd, char* buffer, std::size_t size) {
    while (size > 0) {
        const ssize_t got = ::read(fd, buffer, size);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        buffer += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// Whether the file at `path` holds exactly the `size` bytes that `source` holds.
bool same_bytes(int source, const fs::path& path, off_t size) {
    std::error_code error;
    // A link is never a regular file under symlink_status, so a link at the target counts as
    // different and copy() goes on to replace it. Comparing sizes first avoids reading files that
    // cannot match.
    if (!fs::is_regular_file(fs::symlink_status(path, error)) ||
        fs::file_size(path, error) != static_cast<std::uintmax_t>(size) || error)
        return false;
    const FileDescriptor other(platform::open_file(path, platform::OpenFor::reading_no_link));
    if (other.get() < 0) return false;
    std::array<char, 65536> a;
    std::array<char, 65536> b;
    for (off_t left = size; left > 0;) {
        // 100000 bytes are compared as 65536 and then 34464; an empty file needs no round and
        // matches.
        const auto chunk = static_cast<std::size_t>(std::min<off_t>(left, static_cast<off_t>(a.size())));
        // source is read from its current position, so it must be at the start when this function
        // is called; it is left wherever the comparison stopped.
        if (!read_fully(source, a.data(), chunk) || !read_fully(other.get(), b.data(), chunk)) return false;
        if (std::memcmp(a.data(), b.data(), chunk) != 0) return false;
        left -= static_cast<off_t>(chunk);
    }
    return true;
}

// Copies `size` bytes from the start of `source`; in the kernel when it can.
bool copy_bytes(int source, int target, off_t size) {
    // same_bytes() may have moved the position, and a copy from there would miss the start of the
    // file.
    if (::lseek(source, 0, SEEK_SET) != 0) return false;
    off_t left = size;
    while (left > 0) {
        const long long copied = platform::copy_in_kernel(source, target, static_cast<std::size_t>(left));
        if (copied < 0 && errno == EINTR) continue;
        // Not a failure yet: whatever is left goes through the buffer below.
        if (copied <= 0) break;
        left -= copied;
    }
    if (left == 0) return true;
    // Not supported between these file systems: copy through a buffer.
    if (::lseek(source, size - left, SEEK_SET) < 0 || ::lseek(target, size - left, SEEK_SET) < 0)
        return false;
    std::array<char, 65536> buffer;
    while (left > 0) {
        const ssize_t got = ::read(source, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        // The source ended before size bytes were read, or reading failed.
        if (got <= 0) return false;
        // write() may take only part of the buffer, so the rest is offered again from done.
        for (ssize_t done = 0; done < got;) {
            const ssize_t written =
                ::write(target, buffer.data() + done, static_cast<std::size_t>(got - done));
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) return false;
            done += written;
        }
        left -= got;
    }
    return true;
}

FileResult failure(fs::path relative, std::string detail) {
    return {FileOutcome::failed, std::move(relative), std::move(detail)};
}
}  // namespace

SiteFileCopy::SiteFileCopy(const fs::path& dede_root, const fs::path& nuvok_root, std::string& error) {
    std::error_code code;
    dede_root_.emplace(dede_root, code);
    if (code) {
        error = "织梦网站根目录 " + dede_root.string() + " 无法使用：" + code.message();
        // nuvok_root_ stays empty here, so only the first root that fails is reported.
        return;
    }
    nuvok_root_.emplace(nuvok_root, code);
    if (code) error = "NUVOKCMS网站根目录 " + nuvok_root.string() + " 无法使用：" + code.message();
}

FileResult SiteFileCopy::copy(std::string_view address) const {
    const auto path = relative_site_path(address);
    if (const auto* problem = std::get_if<PathProblem>(&path))
        return {problem->refused ? FileOutcome::refused : FileOutcome::failed, {}, problem->text};
    const fs::path& relative = std::get<fs::path>(path);

    fs::path source_path;
    switch (dede_root_->find_file(relative, source_path)) {
        case SiteRoot::Lookup::missing:
            return {FileOutcome::missing, relative, "不在织梦网站根目录下"};
        case SiteRoot::Lookup::refused:
            return {FileOutcome::refused, relative, "已拒绝：链接指向织梦网站根目录之外"};
        case SiteRoot::Lookup::found:
            break;
    }
    const auto place = nuvok_root_->place_for(relative);
    if (const auto* problem = std::get_if<PathProblem>(&place))
        return {problem->refused ? FileOutcome::refused : FileOutcome::failed, relative, problem->text};
    const fs::path& target_path = std::get<fs::path>(place);

    // Size and bytes both come from this one open descriptor, so they belong to the same file even
    // if the name is given to another one meanwhile.
    const FileDescriptor source(platform::open_file(source_path, platform::OpenFor::reading));
    struct stat status {};
    if (source.get() < 0 || ::fstat(source.get(), &status) != 0)
        return failure(relative, "无法读取 " + source_path.string() + "：" + std::strerror(errno));

    std::error_code error;
    // Taken before the commit, since afterwards the target exists either way and replaced could
    // not be told from copied.
    const bool existed = fs::exists(fs::symlink_status(target_path, error));
    if (existed && same_bytes(source.get(), target_path, status.st_size))
        return {FileOutcome::already_there, relative, {}};

    // Made only after the comparison, so an identical file costs no writing.
    TempFile target(target_path);
    if (!target.ok()) return failure(relative, target.error());
    if (!copy_bytes(source.get(), target.fd(), status.st_size))
        return failure(relative, "无法复制 " + source_path.string() + "：" + write_failure_text(errno));
    if (!target.commit()) return failure(relative, target.error());
    return {existed ? FileOutcome::replaced : FileOutcome::copied, relative, {}};
}

}  // namespace dede::site_files
