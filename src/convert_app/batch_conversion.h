#pragma once
// Batch conversion of a folder's files into the two result folders. Plain C++:
// shared by the command line and the converter window.

#include <string>
#include <vector>

#include "common/form.h"

namespace dede {

// The folder's own files (hidden ones included, subfolders left out), as full
// paths, in the order the file system returns them.
std::vector<std::string> list_folder_files(const std::string& folder);

struct BatchResult {
    std::string source_path;
    std::string result_path;
};

// Converts every file of `files` into OUT/jieguo_PC and OUT/jieguo_M (both
// created first) and returns what was written, in order.
std::vector<BatchResult> convert_files(const std::vector<std::string>& files, const std::string& out_dir);

}  // namespace dede
