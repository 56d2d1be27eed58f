/*
 * Turns a path into the ordered set of files to load and their total size. A directory is split by
 * file name into structure and data files; a regular file becomes the only data file.
 */
#include "source_backup/backup_files.h"

#include <algorithm>

namespace dede::backup_source {

namespace fs = std::filesystem;

std::optional<BackupFiles> find_backup_files(const fs::path& path, std::string& error) {
    std::error_code ec;
    BackupFiles files;
    if (fs::is_directory(path, ec)) {
        files.dedecms_folder = true;
        for (const fs::directory_entry& entry : fs::directory_iterator(path, ec)) {
            const std::string name = entry.path().filename().string();
            if (!entry.is_regular_file(ec) || entry.path().extension() != ".txt") continue;
            (name.starts_with("tables_struct_") ? files.structure : files.data).push_back(entry.path());
        }
        // Only the structure files are required: a folder without data files is still accepted.
        if (files.structure.empty()) {
            error = path.string() + "：不是织梦的数据备份目录（没有 tables_struct_*.txt）";
            return std::nullopt;
        }
        // Directory iteration has no defined order, so sorting keeps the load order, and the
        // content hash taken over it, the same on each run.
        std::sort(files.structure.begin(), files.structure.end());
        std::sort(files.data.begin(), files.data.end());
    } else if (fs::is_regular_file(path, ec)) {
        files.data.push_back(path);
    } else {
        error = path.string() + "：找不到备份文件或目录";
        return std::nullopt;
    }
    for (const auto* list : {&files.structure, &files.data})
        for (const fs::path& file : *list) files.total_bytes += fs::file_size(file, ec);
    return files;
}

}  // namespace dede::backup_source
