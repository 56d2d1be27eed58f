/*
 * Works out which files a backup path stands for, and whether the rows of a DedeCMS folder are
 * complete. The selection sorts a folder's .txt files into structure and data files, deals the
 * data files out among the backups, and keeps one backup. It goes by names, times and sizes
 * without opening a file. The completeness check runs on that result and does read contents: table
 * names from the structure files, INSERT counts from the data files.
 */
#include "source_backup/backup_files.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <map>
#include <set>

#include "common/platform.h"
#include "source_backup/statement_guard.h"
#include "source_backup/statement_splitter.h"

namespace dede::backup_source {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kStructPrefix = "tables_struct_";

bool structure_file(const fs::path& file) {
    return file.filename().string().starts_with(kStructPrefix) && file.extension() == ".txt";
}

// A data file's name: <table>_<n>_<random>.txt.
struct DataName {
    std::string table;
    long long part = -1;  // -1: not such a name
    std::string random;
};

// Splits from the right, because a table name may hold underscores itself: "dede_archives_0_ab12"
// gives dede_archives, 0 and ab12. Any other shape returns part -1.
DataName data_name(const fs::path& file) {
    const std::string stem = file.stem().string();
    const std::size_t last = stem.rfind('_');
    // With last at 0, the last - 1 below would wrap around and search the whole name again.
    if (last == std::string::npos || last == 0) return {};
    const std::size_t middle = stem.rfind('_', last - 1);
    if (middle == std::string::npos || middle + 1 == last) return {};
    const std::string number = stem.substr(middle + 1, last - middle - 1);
    // Together with the check for an empty number above, digits only and at most 15 of them mean
    // that stoll cannot throw.
    if (number.find_first_not_of("0123456789") != std::string::npos || number.size() > 15) return {};
    return {stem.substr(0, middle), std::stoll(number), stem.substr(last + 1)};
}

// Only for names that passed structure_file: substr relies on the prefix being there.
// "tables_struct_ab12.txt" gives "ab12".
std::string random_of(const fs::path& structure) {
    return structure.stem().string().substr(kStructPrefix.size());
}

std::string time_text(fs::file_time_type time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(time));
    const std::tm local = platform::local_time(seconds);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// One structure file, its last write time, and the data files that share_out assigns to it.
struct OneBackup {
    fs::path structure;
    fs::file_time_type time;
    std::vector<fs::path> data;
};

// Each data file goes with the backup of its random part, or else with the
// newest backup whose structure file is not newer than it: DedeCMS writes
// the structure first.
void share_out(std::vector<OneBackup>& backups, const std::vector<fs::path>& data) {
    std::error_code ec;
    for (const fs::path& file : data) {
        const DataName name = data_name(file);
        auto owner = std::find_if(backups.begin(), backups.end(),
                                  [&](const OneBackup& b) { return random_of(b.structure) == name.random; });
        if (owner == backups.end()) {
            const auto time = fs::last_write_time(file, ec);
            // `backups` must not be empty and comes sorted oldest first, so a file older than
            // every structure file falls to the oldest backup. With structure files of 10:00 and
            // 12:00, a data file of 11:00 goes to the first and one of 13:00 to the second.
            owner = backups.begin();
            for (auto b = backups.begin(); b != backups.end(); ++b)
                if (b->time <= time && b->time >= owner->time) owner = b;
        }
        owner->data.push_back(file);
    }
}

// The tables that `structure` defines.
std::set<std::string> defined_tables(const fs::path& structure) {
    // A set, so each table is reported once and in name order.
    std::set<std::string> tables;
    std::ifstream in(structure, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    StatementGuard guard("", {});
    StatementSplitter splitter;
    splitter.feed(text, [&](const Statement& statement) {
        const Verdict verdict = guard.check(statement.text);
        if (verdict.kind == StatementKind::table) tables.insert(verdict.table);
    });
    return tables;
}

// Counts lines that begin with INSERT, which equals the rows only where each row has its own
// statement on its own line. A file that cannot be opened counts as 0.
long long insert_count(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    long long rows = 0;
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("INSERT")) ++rows;
    return rows;
}

}  // namespace

std::optional<BackupFiles> find_backup_files(const fs::path& path, std::string& error) {
    std::error_code ec;
    BackupFiles files;
    // A path to a structure file selects its backup, but the whole parent folder is still scanned,
    // because the data files have to be shared out among all backups there.
    const bool named = fs::is_regular_file(path, ec) && structure_file(path);
    if (fs::is_directory(path, ec) || named) {
        files.dedecms_folder = true;
        const fs::path folder = named ? path.parent_path() : path;
        std::vector<OneBackup> backups;
        std::vector<fs::path> data;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
            if (!entry.is_regular_file(ec) || entry.path().extension() != ".txt") continue;
            if (structure_file(entry.path()))
                backups.push_back({entry.path(), fs::last_write_time(entry.path(), ec), {}});
            else
                data.push_back(entry.path());
        }
        if (backups.empty()) {
            error = path.string() + "：不是织梦的数据备份目录（没有 tables_struct_*.txt）";
            return std::nullopt;
        }
        // Copied files may carry equal times; the path then decides, so the same folder gives the
        // same choice on every run.
        std::sort(backups.begin(), backups.end(), [](const OneBackup& a, const OneBackup& b) {
            return a.time != b.time ? a.time < b.time : a.structure < b.structure;
        });
        // Name order brings the parts of a table together, so the loader can keep its keys off
        // across them. It is text order: part 10 comes before part 2.
        std::sort(data.begin(), data.end());
        share_out(backups, data);
        auto chosen = std::prev(backups.end());
        if (named)
            chosen = std::find_if(backups.begin(), backups.end(),
                                  [&](const OneBackup& b) { return fs::equivalent(b.structure, path, ec); });
        if (backups.size() > 1)
            files.chosen = "备份目录 " + folder.string() + " 中有 " + std::to_string(backups.size()) +
                           " 份备份，载入" + (named ? "配置指定" : "最新") + "的一份：" +
                           chosen->structure.filename().string() + "（" + time_text(chosen->time) + "）";
        files.structure = {chosen->structure};
        files.data = chosen->data;
        // Two files of the same part: backups mixed beyond telling apart.
        std::map<std::pair<std::string, long long>, fs::path> parts;
        for (const fs::path& file : files.data) {
            const DataName name = data_name(file);
            // A file whose name does not fit the pattern skips this check but stays in files.data
            // and is loaded.
            if (name.part < 0) continue;
            // emplace keeps the first file of a table and part, so on a clash `at` still points to
            // it and the message can name both. dede_archives_0_ab12.txt and
            // dede_archives_0_cd34.txt would clash here.
            const auto [at, added] = parts.emplace(std::pair{name.table, name.part}, file);
            if (!added) {
                error = "备份目录 " + folder.string() + " 中混有多份备份，无法分开：" +
                        at->second.filename().string() + " 与 " + file.filename().string() +
                        "（把要载入的一份单独放进一个目录，或在配置中写出它的 tables_struct_*.txt）";
                return std::nullopt;
            }
        }
    } else if (fs::is_regular_file(path, ec)) {
        // A single file is taken as a dump whatever its extension; dedecms_folder stays false,
        // which makes missing_parts return nothing.
        files.data.push_back(path);
    } else {
        error = path.string() + "：找不到备份文件或目录";
        return std::nullopt;
    }
    // The sum is the total that load_backup measures its progress against.
    for (const auto* list : {&files.structure, &files.data})
        for (const fs::path& file : *list) files.total_bytes += fs::file_size(file, ec);
    return files;
}

std::vector<std::string> missing_parts(const BackupFiles& files) {
    if (!files.dedecms_folder) return {};
    // The inner map orders parts by number, so 2 comes before 10, unlike in files.data; the
    // comparison of neighbours below depends on it.
    std::map<std::string, std::map<long long, fs::path>> parts;
    for (const fs::path& file : files.data) {
        const DataName name = data_name(file);
        if (name.part >= 0) parts[name.table][name.part] = file;
    }
    std::vector<std::string> missing;
    for (const fs::path& structure : files.structure) {
        for (const std::string& table : defined_tables(structure)) {
            const auto found = parts.find(table);
            if (found == parts.end()) {
                missing.push_back(table + " 没有数据文件");
                continue;
            }
            const auto& numbered = found->second;
            // begin() is valid because a table enters the map only together with a file.
            if (numbered.begin()->first != 0) {
                missing.push_back(table + " 的数据缺少开头的部分（" + table + "_0_*.txt）");
                continue;
            }
            // A part's number is either its place (0, 1, 2 ...) or, as
            // DedeCMS counts, the rows before it.
            for (auto part = numbered.begin(); std::next(part) != numbered.end(); ++part) {
                const auto next = std::next(part);
                const long long after = part->first + insert_count(part->second);
                // If part 0 holds 500 INSERT lines, the next number may be 1, 500 or 501; a next
                // number of 1000 is reported as a gap.
                if (next->first == part->first + 1 || next->first == after || next->first == after + 1)
                    continue;
                missing.push_back(table + " 的数据缺少一部分（在 " + part->second.filename().string() +
                                  " 与 " + next->second.filename().string() + " 之间）");
            }
        }
    }
    return missing;
}

}  // namespace dede::backup_source
