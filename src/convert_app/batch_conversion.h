#pragma once
// Batch conversion of a folder's files into the two result folders. Plain C++:
// shared by the command line and the converter window.

#include <string>
#include <string_view>
#include <vector>

namespace dede {

// The folder's own files (hidden ones included, subfolders left out), as full
// paths, in the order the file system returns them.
std::vector<std::string> list_folder_files(const std::string& folder);

struct BatchResult {
    std::string source_path;
    std::string result_path;
    bool written = true;  // false when the result file could not be written
};

// Converts every file of `files` into OUT/jieguo_PC and OUT/jieguo_M (both
// created first) and returns what was written, in order.
std::vector<BatchResult> convert_files(const std::vector<std::string>& files, const std::string& out_dir);

// Makes OUT/jieguo_PC and OUT/jieguo_M; a folder that cannot be made is
// passed over.
void create_result_folders(const std::string& out_dir);

// "转换结果保存在OUT/jieguo_PC/和/jieguo_M/中", with this platform's separators.
std::string result_folders_message(const std::string& out_dir);

// A file is converted with the mobile rules when its path holds "_m.htm".
bool is_mobile_template_path(std::string_view path);

// The file name up to its last "."; empty when the name has no ".".
std::string base_name(std::string_view path);

// Where the result of `path` goes below `out_dir`.
std::string result_path(std::string_view path, const std::string& out_dir);

// Text of a template file: the bytes up to the first NUL or EOF (0x1A)
// character, decoded as UTF-8 or, failing that, as GBK. A file that cannot
// be read gives the empty text.
std::string read_template_file(const std::string& path);

// Template bytes as UTF-8 text: a leading byte-order mark is dropped, and
// bytes that are not valid UTF-8 are read as GBK.
std::string decode_template_bytes(std::string_view bytes);

}  // namespace dede
