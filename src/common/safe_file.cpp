/*
 * Writes complete files by way of a temporary neighbour, and logs by appending to a newly created
 * file. A TempFile is created, written any number of times and committed once; if it is dropped
 * before that, its destructor removes the temporary file. AppendFile gathers text in a buffer and
 * keeps the first error it meets. Both send their bytes through write_all and word failures from
 * errno.
 */
#include "common/safe_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/platform.h"

namespace dede {

namespace {

// Shared by temp_name and is_partial_name: a name built differently would no longer be recognised
// as a leftover.
constexpr std::string_view kPartMark = ".part-";
constexpr std::size_t kRandomLetters = 6;  // mkostemp's XXXXXX

// ".NAME.part-XXXXXX", NAME cut (at a character's start) so that the whole
// stays within the folder's limit: a file whose own name uses the limit
// still gets a temporary name.
std::string temp_name(const std::filesystem::path& final_path) {
    std::string name = final_path.filename().string();
    const std::size_t extra = 1 + kPartMark.size() + kRandomLetters;
    const std::size_t limit = platform::name_limit(final_path.parent_path());
    if (name.size() + extra > limit) {
        // The dot, the mark and the letters take 1 + 6 + 6 = 13 bytes, so a limit of 255 leaves
        // 242. If byte 242 continues a character (its top bits are 10), the cut moves back to
        // where that character starts.
        std::size_t cut = limit > extra ? limit - extra : 0;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name.resize(cut);
    }
    return "." + name + std::string(kPartMark) + std::string(kRandomLetters, 'X');
}

bool is_partial_name(std::string_view name) {
    const std::size_t tail = kPartMark.size() + kRandomLetters;
    // Longer than the tail, so that the leading dot is not the mark's own. The six last characters
    // may be anything.
    return name.size() > tail && name.front() == '.' &&
           name.substr(name.size() - tail, kPartMark.size()) == kPartMark;
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // One call may take only part of the bytes; the loop goes on with the rest. EINTR means a
        // signal came before any were taken.
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

std::string write_failure_text(int error_number) {
    std::string text = std::strerror(error_number);
    if (platform::disk_full_error(error_number)) text += "（磁盘已满）";
    if (error_number == EFBIG) text += "（文件超过系统允许的大小）";
    return text;
}

TempFile::TempFile(std::filesystem::path final_path, mode_t mode)
    : final_path_(std::move(final_path)), mode_(mode) {
    // In the same folder, since a rename can replace a file in one step only within one file
    // system.
    temp_path_ = (final_path_.parent_path() / temp_name(final_path_)).string();
    fd_ = platform::create_unique_file(temp_path_);
    if (fd_ < 0) {
        error_ = "cannot create a file beside " + final_path_.string() + ": " + write_failure_text(errno);
        // Nothing was created, so the destructor must have no name to remove.
        temp_path_.clear();
    }
}

TempFile::~TempFile() {
    // Closed first, as Windows does not remove a file that is open this way.
    if (fd_ >= 0) ::close(fd_);
    std::error_code ignored;
    if (!committed_ && !temp_path_.empty()) std::filesystem::remove(temp_path_, ignored);
}

bool TempFile::fail(std::string_view what) {
    // Reads errno, so it must directly follow the call that failed.
    error_ = std::string(what) + " " + final_path_.string() + ": " + write_failure_text(errno);
    return false;
}

bool TempFile::write(std::string_view bytes) { return write_all(fd_, bytes) || fail("cannot write"); }

bool TempFile::commit() {
    if (!platform::set_file_mode(fd_, mode_)) return fail("cannot set the mode of");
    const int fd = fd_;
    // Given up before the close, so that the destructor cannot close the same number again, even
    // when this close fails.
    fd_ = -1;
    // Some file systems report a failed write only here, so the old file is replaced only after a
    // clean close.
    if (::close(fd) != 0) return fail("cannot write");
    if (!platform::replace_file(temp_path_, final_path_)) return fail("cannot put in place");
    committed_ = true;
    return true;
}

bool write_file_safely(const std::filesystem::path& path, std::string_view bytes, std::string& error,
                       mode_t mode) {
    TempFile file(path, mode);
    if (file.ok() && file.write(bytes) && file.commit()) return true;
    error = file.error();
    return false;
}

int remove_partial_files(const std::filesystem::path& folder) {
    int removed = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (!is_partial_name(entry.path().filename().string())) continue;
        std::error_code kind_error;
        // is_regular_file follows links, so a link to a file needs its own test to be left alone.
        if (!entry.is_regular_file(kind_error) || entry.is_symlink(kind_error)) continue;
        std::error_code remove_error;
        if (std::filesystem::remove(entry.path(), remove_error)) ++removed;
    }
    return removed;
}

AppendFile::AppendFile(const std::filesystem::path& path) : path_(path) {
    // The log starts anew; a folder at its name is left for the create to refuse.
    std::error_code ignored;
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(path_, ignored)))
        std::filesystem::remove(path_, ignored);
    fd_ = platform::open_file(path_, platform::OpenFor::new_file);
    if (fd_ < 0) error_ = "cannot create " + path_.string() + ": " + write_failure_text(errno);
}

AppendFile::~AppendFile() { close(); }

void AppendFile::write(std::string_view bytes) {
    if (fd_ < 0) return;
    buffer_ += bytes;
    // Short lines are gathered into writes of 65536 bytes or more.
    if (buffer_.size() >= (1 << 16)) flush();
}

void AppendFile::flush() {
    if (!write_all(fd_, buffer_) && error_.empty())
        error_ = "cannot write " + path_.string() + ": " + write_failure_text(errno);
    // Emptied after a failure too, or a full disk would let the buffer grow without end.
    buffer_.clear();
}

void AppendFile::close() {
    // Makes a second call harmless: the destructor calls this again after an explicit close.
    if (fd_ < 0) return;
    flush();
    if (::close(fd_) != 0 && error_.empty())
        error_ = "cannot write " + path_.string() + ": " + write_failure_text(errno);
    fd_ = -1;
}

}  // namespace dede
