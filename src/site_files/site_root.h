#pragma once
// A site's web root and the paths under it that addresses name. Nothing is
// read or written outside the root: not through "..", not through an
// absolute path, not through a symbolic link that leads out.

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

namespace dede::site_files {

// A refusal or a failure, in words for the report.
struct PathProblem {
    std::string text;
    bool refused = false;  // the path would leave a root; otherwise it failed
};

// The relative path that a root-relative address ("/uploads/a%20b.jpg?x=1")
// names: query and fragment dropped, percent-decoded, "." and empty segments
// dropped. Refused: "..", an absolute path after decoding, a zero byte.
[[nodiscard]] std::variant<std::filesystem::path, PathProblem> relative_site_path(std::string_view address);

class SiteRoot {
public:
    // `folder` must exist; `error` says why it cannot be used otherwise.
    SiteRoot(const std::filesystem::path& folder, std::error_code& error);

    const std::filesystem::path& folder() const { return folder_; }

    // The regular file at `relative`, with symbolic links resolved; a link
    // that leads out of the root is refused. Remembers the last folder.
    enum class Lookup { found, missing, refused };
    Lookup find_file(const std::filesystem::path& relative, std::filesystem::path& found) const;

    // Where `relative` is written: its folders are made; a folder that is a
    // link leading out of the root is refused. Remembers the last folder, so
    // a SiteRoot serves one thread.
    [[nodiscard]] std::variant<std::filesystem::path, PathProblem> place_for(
        const std::filesystem::path& relative) const;

private:
    bool holds(const std::filesystem::path& canonical) const;

    std::filesystem::path folder_;  // canonical
    mutable std::filesystem::path lookup_folder_;
    mutable std::filesystem::path lookup_place_;
    mutable std::filesystem::path last_folder_;
    mutable std::filesystem::path last_place_;
};

}  // namespace dede::site_files
