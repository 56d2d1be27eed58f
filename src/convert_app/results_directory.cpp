#include "convert_app/results_directory.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace dede {
namespace {

bool writable_folder(const std::string& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_directory(path, error) && access(path.c_str(), W_OK) == 0;
}

}  // namespace

std::string results_directory(const std::string& program_dir) {
    if (writable_folder(program_dir)) return program_dir;
    std::error_code error;
    const std::string current = std::filesystem::current_path(error).string();
    if (!error && writable_folder(current)) return current;
    const char* home = std::getenv("HOME");
    if (home != nullptr && writable_folder(home)) return home;
    return program_dir;
}

}  // namespace dede
