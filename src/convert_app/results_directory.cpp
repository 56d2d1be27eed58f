#include "convert_app/results_directory.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace dede {
namespace {

bool writable_folder(const std::string& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_directory(path, error) && access(path.c_str(), W_OK) == 0;
}

// The package installs its documentation beside the programs' folder; a build
// tree has none there.
bool installed_program(const std::string& program_dir) {
    std::error_code error;
    return std::filesystem::is_directory(std::filesystem::path(program_dir) / ".." / DEDE_INSTALLED_DOCDIR,
                                         error);
}

bool same_folder(const std::string& a, const std::string& b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error);
}

}  // namespace

std::string results_directory(const std::string& program_dir) {
    const bool installed = installed_program(program_dir);
    if (!installed && writable_folder(program_dir)) return program_dir;

    std::vector<std::string> candidates;
    std::error_code error;
    const std::string current = std::filesystem::current_path(error).string();
    if (!error) candidates.push_back(current);
    if (const char* home = std::getenv("HOME")) candidates.emplace_back(home);
    // Root may write anywhere: an installed program skips its own folder
    // whatever the permissions say.
    std::erase_if(candidates, [&](const std::string& folder) {
        return folder.empty() || (installed && same_folder(folder, program_dir));
    });
    for (const std::string& folder : candidates) {
        if (writable_folder(folder)) return folder;
    }
    if (!installed) return program_dir;
    if (!candidates.empty()) return candidates.front();
    return std::filesystem::temp_directory_path(error).string();
}

}  // namespace dede
