#pragma once
// What a backup path holds: DedeCMS's own backup folder (data/backup_data:
// the tables' definitions in tables_struct_*.txt, each table's rows in the
// other .txt files), or one dump file, plain (.sql) or gzipped (.sql.gz).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace dede::backup_source {

struct BackupFiles {
    bool dedecms_folder = false;
    std::vector<std::filesystem::path> structure;  // loaded first: DedeCMS's tables_struct_*.txt
    std::vector<std::filesystem::path> data;       // the rows, or the dump file
    std::uintmax_t total_bytes = 0;                // as stored (gzipped bytes for .gz)
};

// The files in load order; nothing, with `error` set, for a path that is
// neither (a missing path, a folder without tables_struct_*.txt).
[[nodiscard]] std::optional<BackupFiles> find_backup_files(const std::filesystem::path& path,
                                                           std::string& error);

}  // namespace dede::backup_source
