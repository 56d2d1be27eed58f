/*
 * Turns the path part of a web address into a relative path, then resolves that path below one web
 * root, either to look up an existing file or to make the folders for a new one. Links are
 * resolved first and the result is compared with the canonical root. Lookups and writes each
 * remember their last folder in a separate pair of mutable members, so even the const methods
 * change state.
 */
#include "site_files/site_root.h"

#include <algorithm>

#include "common/text.h"

namespace dede::site_files {

namespace fs = std::filesystem;

std::variant<fs::path, PathProblem> relative_site_path(std::string_view address) {
    address = address.substr(0, address.find_first_of("?#"));
    if (address.empty() || address[0] != '/') return PathProblem{"已拒绝：不是以 / 开头的站内地址", true};
    // Decoding comes before the split, so "%2e%2e" is seen as ".." and "%2F" as a separator. The
    // query was cut before it, so an encoded "%3F" stays part of the name.
    const std::string decoded = percent_decode(address.substr(1));
    if (decoded.find('\0') != std::string::npos) return PathProblem{"已拒绝：路径中有零字节", true};
    if (!decoded.empty() && decoded[0] == '/') return PathProblem{"已拒绝：绝对路径", true};
    fs::path relative;
    std::string_view rest = decoded;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view segment = rest.substr(0, slash);
        if (segment == "..") return PathProblem{"已拒绝：路径离开网站根目录 (..)", true};
        if (!segment.empty() && segment != ".") relative /= fs::path(std::string(segment));
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    if (relative.empty()) return PathProblem{"已拒绝：不是文件", true};
    return relative;
}

SiteRoot::SiteRoot(const fs::path& folder, std::error_code& error) : folder_(fs::canonical(folder, error)) {
    // is_directory returns false both for a non-directory and for a failed query; the second test
    // of error keeps the reason for a failed query.
    if (!error && !fs::is_directory(folder_, error) && !error)
        error = std::make_error_code(std::errc::not_a_directory);
}

// Compares whole path components, not characters: the root /srv/www holds /srv/www/a but not
// /srv/www2/a. Both sides must be canonical for this to mean anything.
bool SiteRoot::holds(const fs::path& canonical) const {
    const auto [root_end, path_end] =
        std::mismatch(folder_.begin(), folder_.end(), canonical.begin(), canonical.end());
    return root_end == folder_.end();
}

SiteRoot::Lookup SiteRoot::find_file(const fs::path& relative, fs::path& found) const {
    std::error_code error;
    // Uploads come folder by folder: the folder's links are resolved once.
    const fs::path folder = relative.parent_path();
    // A file directly in the root has an empty parent, equal to the initial lookup_folder_, so the
    // empty place is what forces the first resolution. It also forces a retry after canonical has
    // failed.
    if (folder != lookup_folder_ || lookup_place_.empty()) {
        lookup_place_ = fs::canonical(folder_ / folder, error);
        if (error) return Lookup::missing;
        lookup_folder_ = folder;
    }
    if (!holds(lookup_place_)) return Lookup::refused;
    found = lookup_place_ / relative.filename();
    // symlink_status does not follow the last component, so a link is noticed here and its target
    // is checked against the root as well.
    const fs::file_status status = fs::symlink_status(found, error);
    if (fs::is_symlink(status)) {
        found = fs::canonical(found, error);
        if (error) return Lookup::missing;
        if (!holds(found)) return Lookup::refused;
        return fs::is_regular_file(found, error) ? Lookup::found : Lookup::missing;
    }
    return fs::is_regular_file(status) ? Lookup::found : Lookup::missing;
}

std::variant<fs::path, PathProblem> SiteRoot::place_for(const fs::path& relative) const {
    const fs::path folder = relative.parent_path();
    if (folder != last_folder_ || last_place_.empty()) {
        // Folder by folder from the root, each one checked before anything is
        // made inside it, so a link out of the root is never written through.
        fs::path current = folder_;
        for (const fs::path& part : folder) {
            const fs::path next = current / part;
            std::error_code error;
            if (fs::create_directory(next, error)) {
                current = next;
                continue;
            }
            // An entry that already exists is no failure yet: it may be a folder or a link to one,
            // which the steps below settle.
            if (error && error != std::errc::file_exists)
                return PathProblem{"无法创建目录 " + next.string() + "：" + error.message()};
            current = fs::canonical(next, error);
            if (error) return PathProblem{"无法读取目录 " + next.string() + "：" + error.message()};
            if (!holds(current)) return PathProblem{"已拒绝：链接指向NUVOKCMS网站根目录之外", true};
            if (!fs::is_directory(current, error)) return PathProblem{"不是目录：" + next.string()};
        }
        // Stored after the whole walk has passed, so a refused folder is never remembered as good.
        last_folder_ = folder;
        last_place_ = current;
    }
    return last_place_ / relative.filename();
}

}  // namespace dede::site_files
