#pragma once
// A file written under a temporary name beside its final place and renamed
// there only when complete, so a half-written file never takes the place of
// a good one. Removed when not committed.

#include <filesystem>
#include <string>
#include <string_view>

namespace dede::site_migration {

class TempFile {
public:
    // A new empty file in the folder of `final_path`; check ok() afterwards.
    explicit TempFile(std::filesystem::path final_path);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const std::string& error() const { return error_; }

    bool write(std::string_view bytes);
    // Closes the file, makes it readable like a normal upload, and renames
    // it to its final place. False with error() on failure.
    bool commit();

private:
    bool fail(std::string_view what);

    std::filesystem::path final_path_;
    std::string temp_path_;
    int fd_ = -1;
    bool committed_ = false;
    std::string error_;
};

}  // namespace dede::site_migration
