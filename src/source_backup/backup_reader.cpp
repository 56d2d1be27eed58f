#include "source_backup/backup_reader.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <utility>

namespace dede::backup_source {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

struct GzCloser {
    void operator()(gzFile_s* file) const { gzclose(file); }
};
using GzFile = std::unique_ptr<gzFile_s, GzCloser>;

std::string upper(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::toupper(c); });
    return out;
}

// The name after `key` in `text` (upper-cased), skipping blanks, '=' and quotes.
std::string name_after(const std::string& text, std::string_view key) {
    const std::size_t found = text.find(key);
    if (found == std::string::npos) return {};
    std::size_t i = found + key.size();
    while (i < text.size() && (text[i] == ' ' || text[i] == '=' || text[i] == '\'' || text[i] == '"')) ++i;
    std::string name;
    while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_'))
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i++])));
    return name;
}

std::string head_of(const fs::path& file) {
    GzFile in(gzopen(file.string().c_str(), "rb"));
    if (!in) return {};
    std::string head(kPieceBytes, '\0');
    const int got = gzread(in.get(), head.data(), static_cast<unsigned>(head.size()));
    head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return head;
}

}  // namespace

std::string dump_charset(std::string_view head) {
    const std::string text = upper(head);
    std::string name = name_after(text, "SET NAMES");
    if (name.empty()) name = name_after(text, "CHARSET");
    return name.empty() ? "utf8mb4" : name;
}

bool BackupReader::read(const BackupFiles& files, const Begin& begin, const Take& take,
                        const Progress& progress) {
    if (files.dedecms_folder) {
        // DedeCMS writes the definitions in the tables' character set, and the
        // rows as the tables hold them, escaped byte by byte (addslashes): so
        // they go in as bytes and land in the tables' own character set.
        for (const fs::path& file : files.structure)
            if (!read_file(file, {dump_charset(head_of(file)), false, false}, begin, take, progress))
                return false;
        for (const fs::path& file : files.data)
            if (!read_file(file, {"binary", false, true}, begin, take, progress)) return false;
        return true;
    }
    for (const fs::path& file : files.data) {
        const std::string charset = dump_charset(head_of(file));
        if (!read_file(file, {charset, charset == "gbk", false}, begin, take, progress)) return false;
    }
    return true;
}

bool BackupReader::read_file(const fs::path& file, const FileText& text, const Begin& begin, const Take& take,
                             const Progress& progress) {
    GzFile in(gzopen(file.string().c_str(), "rb"));
    if (!in) return fail(LoadProblem::failed, file.string() + "：无法读取");
    gzbuffer(in.get(), kPieceBytes);
    file_ = file;
    guard_.set_gbk(text.gbk);
    if (begin && !begin(file, text)) return false;
    StatementSplitter splitter(text.gbk);
    std::string piece(kPieceBytes, '\0');
    bool first = true;
    while (true) {
        const int got = gzread(in.get(), piece.data(), static_cast<unsigned>(piece.size()));
        if (got < 0) {
            int code = 0;
            const std::string why = gzerror(in.get(), &code);
            return fail(code == Z_BUF_ERROR ? LoadProblem::truncated : LoadProblem::not_sql,
                        file.string() + "：" + why);
        }
        if (got == 0) break;
        const std::string_view read(piece.data(), static_cast<std::size_t>(got));
        // Text has no NUL bytes; a dump escapes them as \0.
        if (first && read.find('\0') != std::string_view::npos)
            return fail(LoadProblem::not_sql, file.string() + "：不是SQL文本");
        first = false;
        bool ok = true;
        splitter.feed(read, [&](const Statement& statement) {
            if (!ok) return;
            const Verdict verdict = guard_.check(statement.text);
            if (verdict.kind == StatementKind::refused) {
                // Prose with a semicolon is no backup rather than a hostile one.
                const LoadProblem problem = any_statement_ ? LoadProblem::refused : LoadProblem::not_sql;
                ok = fail(problem, where(statement.line) + "备份中有不允许的语句「" +
                                       guard_.first_words(statement.text) + "」（" + verdict.why +
                                       "）：只载入织梦的数据表，备份未载入");
                return;
            }
            any_statement_ = true;
            ok = take(statement, verdict);
        });
        if (!ok) return false;
        if (progress) progress(done_ + static_cast<std::uintmax_t>(gzoffset(in.get())));
        if (stop_) return fail(LoadProblem::stopped, "已停止");
    }
    std::int64_t line = 0;
    if (splitter.unfinished(line)) {
        // Text without one whole statement is no dump at all.
        if (!any_statement_) return fail(LoadProblem::not_sql, where(line) + "不是SQL文本");
        return fail(LoadProblem::truncated, where(line) + "备份文件在这条语句中间结束（文件不完整）");
    }
    std::error_code ec;
    done_ += fs::file_size(file, ec);
    if (progress) progress(done_);
    return true;
}

bool BackupReader::fail(LoadProblem problem, std::string message) {
    result_ = {problem, std::move(message)};
    return false;
}

std::string BackupReader::where(std::int64_t line) const {
    return file_.string() + ":" + std::to_string(line) + ": ";
}

LoadResult check_backup(const BackupFiles& files, const std::string& database, unsigned long server_version,
                        const std::atomic<bool>& stop) {
    BackupReader reader(database, server_version, stop);
    // A failed reading has set the result.
    if (reader.read(files, {}, [](const Statement&, const Verdict&) { return true; }, {})) return {};
    return reader.result();
}

}  // namespace dede::backup_source
