#pragma once
// Reads a backup's files in load order, statement by statement, each one
// checked by the statement guard before anyone may use it: the text of a
// refused statement never leaves here.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "source_backup/backup_files.h"
#include "source_backup/statement_guard.h"
#include "source_backup/statement_splitter.h"

namespace dede::backup_source {

enum class LoadProblem {
    none,
    not_sql,    // the backup's first statement is not SQL, or it holds binary bytes
    truncated,  // the last statement is cut off
    refused,    // a statement that does more than load the tables
    failed,     // the server refused a statement, or a file could not be read
    stopped,    // the stop flag was set
};

struct LoadResult {
    LoadProblem problem = LoadProblem::none;
    std::string message;  // "FILE:LINE: ..." where a statement is to blame
};

// How a file's text goes to the server.
struct FileText {
    std::string charset;  // for SET NAMES; "binary": byte for byte
    bool gbk = false;     // read as GBK text (see StatementSplitter)
    bool rows = false;    // one of DedeCMS's data files: rows of one table
};

// The character set a dump's text is in: `named` (the profile's) when set,
// else its first SET NAMES; else GBK when its bytes are GBK and not UTF-8;
// else the first table definition's CHARSET, else utf8mb4. `guessed`: no
// SET NAMES or profile said it.
struct DumpCharset {
    std::string name;
    bool guessed = false;
};
DumpCharset dump_charset(std::string_view head, std::string_view named = {});

// A UTF-8 byte-order mark, which some tools write at the start of a dump.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

class BackupReader {
public:
    // `take` gets each statement that passed, with its verdict, and returns
    // false to end the reading (its own failure set through fail()).
    using Take = std::function<bool(const Statement&, const Verdict&)>;
    // Called before each file's statements, with how its text is.
    using Begin = std::function<bool(const std::filesystem::path&, const FileText&)>;
    // Called after each piece read, with the bytes read of the whole backup.
    using Progress = std::function<void(std::uintmax_t)>;

    BackupReader(const std::string& database, unsigned long server_version, const std::atomic<bool>& stop)
        : guard_(database, {server_version, false}), stop_(stop) {}

    // Reads every file of `files`; false when a statement was refused, a
    // file was no SQL or cut short, `take` or `begin` said stop.
    [[nodiscard]] bool read(const BackupFiles& files, const Begin& begin, const Take& take,
                            const Progress& progress);

    bool fail(LoadProblem problem, std::string message);
    LoadResult result() const { return result_; }
    // "FILE:LINE: " of the file being read.
    std::string where(std::int64_t line) const;

private:
    void set_hint(const DumpCharset& charset);
    bool read_file(const std::filesystem::path& file, const FileText& text, const Begin& begin,
                   const Take& take, const Progress& progress);

    StatementGuard guard_;
    const std::atomic<bool>& stop_;
    std::filesystem::path file_;
    // How to name the charset, when the file's was guessed: said with a failure of the server's.
    std::string charset_hint_;
    bool any_statement_ = false;
    std::uintmax_t done_ = 0;  // bytes of the files read before this one
    LoadResult result_;
};

// Reads the whole backup without a server: the first statement refused (or
// a file that is no SQL, or cut short) is the result.
[[nodiscard]] LoadResult check_backup(const BackupFiles& files, const std::string& database,
                                      unsigned long server_version, const std::atomic<bool>& stop);

}  // namespace dede::backup_source
