#pragma once
// Batch conversion of a folder's files into the two result folders. Plain C++:
// shared by the command line and the converter window.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert_rules/leftover_scan.h"

namespace dede {

// The folder's own files (hidden ones included, subfolders left out), as full
// paths, in the order the file system returns them. `recursive` adds the
// files of every subfolder; symbolic links to folders are not entered.
std::vector<std::string> list_folder_files(const std::string& folder, bool recursive = false);

enum class BatchOutcome {
    converted,
    copied,            // a theme tree's other file, byte for byte
    not_written,       // the result file could not be written
    not_regular_file,  // a FIFO, a device or a socket: never read, it could hang the batch
    symbolic_link,     // theme trees do not follow links
    unreadable,
    not_text,  // a NUL byte near the start: an image or an archive, never converted
};

struct BatchResult {
    std::string source_path;
    std::string result_path;
    BatchOutcome outcome = BatchOutcome::converted;
    std::vector<Leftover> leftovers;  // DedeCMS tags and placeholders still in the written result

    bool written() const { return outcome == BatchOutcome::converted || outcome == BatchOutcome::copied; }
    bool skipped() const { return !written() && outcome != BatchOutcome::not_written; }
};

// A theme tree: the files lie anywhere below `root`, and each result keeps
// its path relative to it. Its templates (.htm and .html) are converted and
// its other files copied as they are, so the result is the whole theme.
// Without a tree every file is a folder's own file and converted.
struct ThemeTree {
    std::string root;
    bool recursive = false;
};

// With `complete` (the default) the completing stage runs after the nine
// stages, and a theme tree's results take the layout of a NuvokCMS theme
// folder: see `theme_result_path`.
struct BatchOptions {
    bool complete = true;
};

// Converts every file of `files` into OUT/jieguo_PC and OUT/jieguo_M (both
// created first) and returns what became of each, in order. Only regular
// files are read, and only text files converted.
std::vector<BatchResult> convert_files(const std::vector<std::string>& files, const std::string& out_dir,
                                       const ThemeTree& tree = {}, BatchOptions options = {});

// Results that replaced an earlier result of the same batch (index.htm and
// index.html both become index.html): the later one is kept.
struct ResultClash {
    const BatchResult* earlier;
    const BatchResult* later;
};
std::vector<ResultClash> result_clashes(const std::vector<BatchResult>& results);

// Makes OUT/jieguo_PC and OUT/jieguo_M; false when either is not a folder
// afterwards.
[[nodiscard]] bool create_result_folders(const std::string& out_dir);

// "转换结果保存在OUT/jieguo_PC/和/jieguo_M/中", with this platform's separators.
std::string result_folders_message(const std::string& out_dir);

// A file is converted with the mobile rules when its path holds "_m.htm" or
// it lies in a theme tree's folder named "m", "wap" or "mobile" (any case);
// `subfolder` is its folder relative to the tree's root.
bool is_mobile_template_path(std::string_view path, std::string_view subfolder = {});

// The file name up to its last "."; empty when the name has no ".".
std::string base_name(std::string_view path);

// Where the result of `path` goes below `out_dir`, in `subfolder` of its
// result folder.
std::string result_path(std::string_view path, const std::string& out_dir, std::string_view subfolder = {});

// The file name NuvokCMS looks for where DedeCMS used another: the tag
// page's list (taglist) is NuvokCMS's tag page, "tags.html".
std::string nuvokcms_file_name(std::string_view base);

// A completed theme tree's result below `out_dir`: jieguo_PC is the theme
// folder, its templates in html/, the mobile ones in wap/html/ (a mobile
// folder's name and the "_m" of a name dropped), other files where they were
// (a mobile folder's below wap/).
std::string theme_result_path(std::string_view path, const std::string& out_dir, std::string_view subfolder,
                              bool template_file);

// A theme tree's template: a name ending in ".htm" or ".html", in any case.
bool is_template_name(std::string_view path);

// Text, not an image or an archive: no NUL byte among the first 8 KB.
bool looks_like_text(std::string_view bytes);

// Text of a template file: the bytes up to the first NUL or EOF (0x1A)
// character, decoded as UTF-8 or, failing that, as GBK. Nothing when the file
// cannot be read.
[[nodiscard]] std::optional<std::string> read_template_file(const std::string& path);

// Template bytes as UTF-8 text: a leading byte-order mark is dropped, and
// bytes that are not valid UTF-8 are read as GBK.
std::string decode_template_bytes(std::string_view bytes);

}  // namespace dede
