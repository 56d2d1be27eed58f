#pragma once
// Files that are never seen half-written and never written through a link
// someone planted: the bytes go to a new file beside the final name, which
// takes that name only when complete. A report, a CSV, a copied upload or a
// download is written this way; a log, which must survive a killed run, is
// appended to a file of its own that no earlier file or link can be.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace dede {

// The system's words for a failed write, with "磁盘已满" or the file size
// limit named, so that a full disk never passes for some other failure.
std::string write_failure_text(int error_number);

class TempFile {
public:
    // A new empty file in the folder of `final_path`; check ok() afterwards.
    // `mode` is what the file gets on commit().
    explicit TempFile(std::filesystem::path final_path, mode_t mode = 0644);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const std::string& error() const { return error_; }

    [[nodiscard]] bool write(std::string_view bytes);
    // Closes the file, gives it its mode and renames it to its final place,
    // replacing a file or a link there (never what a link points at). False
    // with error() on failure; the temporary file is gone then.
    [[nodiscard]] bool commit();

private:
    bool fail(std::string_view what);

    std::filesystem::path final_path_;
    mode_t mode_;
    std::string temp_path_;
    int fd_ = -1;
    bool committed_ = false;
    std::string error_;
};

// The whole of `bytes` as the file at `path`, or false with `error`; nothing
// is left behind on failure.
[[nodiscard]] bool write_file_safely(const std::filesystem::path& path, std::string_view bytes,
                                     std::string& error, mode_t mode = 0644);

// Removes the temporary files that a killed write left in `folder` (not its
// subfolders); how many.
int remove_partial_files(const std::filesystem::path& folder);

// A file that grows line by line and keeps what it got when the program is
// killed. Created new: an existing file or link at its name is removed first,
// and a link that appears meanwhile makes the open fail instead of being
// followed.
class AppendFile {
public:
    explicit AppendFile(const std::filesystem::path& path);
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    // False with error() when the file could not be made or a write failed.
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    void write(std::string_view bytes);
    // Writes what is buffered and closes the file; ok() tells how it went.
    void close();

private:
    void flush();

    std::filesystem::path path_;
    int fd_ = -1;
    std::string buffer_;
    std::string error_;
};

}  // namespace dede
