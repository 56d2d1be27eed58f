#pragma once
// Copies the files that root-relative addresses name from the DedeCMS site's
// root to the same place under the NuvokCMS site's root.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "site_files/site_root.h"

namespace dede::site_files {

enum class FileOutcome {
    copied,         // written new
    replaced,       // a different file was there and is replaced
    already_there,  // the same bytes are there already: nothing written
    downloaded,
    missing,  // not under the DedeCMS root (or not downloadable)
    refused,  // the address would leave a root
    failed,   // reading, writing or the transfer failed
};

struct FileResult {
    FileOutcome outcome = FileOutcome::failed;
    std::filesystem::path relative;  // under both roots; empty when the address was refused
    std::string detail;              // why, for missing, refused and failed
    int http_status = 0;             // a download's last HTTP status; 0 when none came
};

class SiteFileCopy {
public:
    // Both roots must be existing folders; `error` says which one is not.
    SiteFileCopy(const std::filesystem::path& dede_root, const std::filesystem::path& nuvok_root,
                 std::string& error);

    // One root-relative address (percent-encoded as in the row). A file
    // already under the NuvokCMS root with the same size and bytes is left
    // alone; a different one is replaced. Serves one thread.
    [[nodiscard]] FileResult copy(std::string_view address) const;

private:
    std::optional<SiteRoot> dede_root_;
    std::optional<SiteRoot> nuvok_root_;
};

}  // namespace dede::site_files
