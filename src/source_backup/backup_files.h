#pragma once
// What a backup path holds: DedeCMS's own backup folder (data/backup_data:
// the tables' definitions in tables_struct_*.txt, each table's rows in the
// other .txt files, <table>_<n>_<random>.txt), or one dump file, plain (.sql)
// or gzipped (.sql.gz). A folder may hold several backups (copied together):
// the newest is taken, or the one whose tables_struct_*.txt the path names.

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
    // A folder of several backups: which one was taken and why, to be said.
    std::string chosen;
    // The character set of the text as the profile names it; empty: as the
    // backup says it, or as its bytes are.
    std::string charset;
};

// The files in load order; nothing, with `error` set, for a path that is
// neither (a missing path, a folder without tables_struct_*.txt).
[[nodiscard]] std::optional<BackupFiles> find_backup_files(const std::filesystem::path& path,
                                                           std::string& error);

// What DedeCMS's backup folder lacks of the tables its structure file
// names: a table without a data file, a part of a split table ("dede_archives
// 的数据文件", "dede_archives 的第 2 部分"); empty for a whole backup or a dump.
std::vector<std::string> missing_parts(const BackupFiles& files);

}  // namespace dede::backup_source
