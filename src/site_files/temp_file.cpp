/*
 * Writes a file under a part name in the destination's own folder and renames it over the
 * destination at the end. The constructor opens the descriptor, write() uses it and commit() gives
 * it up, so nothing can be written after commit(). Callers check ok() before the first write.
 */
#include "site_files/temp_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace dede::site_migration {

TempFile::TempFile(std::filesystem::path final_path) : final_path_(std::move(final_path)) {
    temp_path_ =
        (final_path_.parent_path() / ("." + final_path_.filename().string() + ".part-XXXXXX")).string();
    std::vector<char> name(temp_path_.begin(), temp_path_.end());
    // mkostemp replaces the X's in this buffer, so it has to be writable and end in a null.
    name.push_back('\0');
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) {
        error_ =
            std::string("cannot create a file beside ") + final_path_.string() + ": " + std::strerror(errno);
        // An empty path tells the destructor that there is no file to unlink.
        temp_path_.clear();
        return;
    }
    temp_path_.assign(name.data());
}

TempFile::~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !temp_path_.empty()) ::unlink(temp_path_.c_str());
}

bool TempFile::fail(std::string_view what) {
    error_ = std::string(what) + " " + final_path_.string() + ": " + std::strerror(errno);
    return false;
}

bool TempFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return fail("cannot write");
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool TempFile::commit() {
    if (::fchmod(fd_, 0644) != 0) return fail("cannot set the mode of");
    const int fd = fd_;
    // Cleared before close() so that the destructor does not close the same number again when
    // close() fails.
    fd_ = -1;
    if (::close(fd) != 0) return fail("cannot write");
    if (std::rename(temp_path_.c_str(), final_path_.c_str()) != 0) return fail("cannot put in place");
    committed_ = true;
    return true;
}

}  // namespace dede::site_migration
