#include "source_backup/backup_reader.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <utility>

#include "common/text.h"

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
    if (head.starts_with(kByteOrderMark)) head.erase(0, kByteOrderMark.size());
    return head;
}

// UTF-8 but for a character the head's end may cut.
bool utf8_head(std::string_view head) {
    for (std::size_t cut = 0; cut < 4 && cut <= head.size(); ++cut)
        if (is_valid_utf8(head.substr(0, head.size() - cut))) return true;
    return false;
}

// Every byte above 0x7F a lead byte of GBK followed by its trail byte.
bool gbk_head(std::string_view head) {
    for (std::size_t i = 0; i < head.size(); ++i) {
        const auto lead = static_cast<unsigned char>(head[i]);
        if (lead < 0x80) continue;
        if (lead == 0x80 || lead == 0xFF) return false;
        if (i + 1 == head.size()) return true;  // cut at the head's end
        const auto trail = static_cast<unsigned char>(head[++i]);
        if (trail < 0x40 || trail == 0x7F || trail == 0xFF) return false;
    }
    return true;
}

}  // namespace

DumpCharset dump_charset(std::string_view head, std::string_view named) {
    if (!named.empty()) return {std::string(named), false};
    const std::string text = upper(head);
    if (std::string name = name_after(text, "SET NAMES"); !name.empty()) return {name, false};
    // GBK text read as UTF-8 ends in a server error that never names GBK.
    if (!utf8_head(head) && gbk_head(head)) return {"gbk", true};
    std::string name = name_after(text, "CHARSET");
    return {name.empty() ? "utf8mb4" : name, true};
}

bool BackupReader::read(const BackupFiles& files, const Begin& begin, const Take& take,
                        const Progress& progress) {
    if (files.dedecms_folder) {
        // DedeCMS writes the definitions in the tables' character set, and the
        // rows as the tables hold them, escaped byte by byte (addslashes): so
        // they go in as bytes and land in the tables' own character set.
        for (const fs::path& file : files.structure) {
            const DumpCharset charset = dump_charset(head_of(file), files.charset);
            set_hint(charset);
            if (!read_file(file, {charset.name, false, false}, begin, take, progress)) return false;
        }
        charset_hint_.clear();
        for (const fs::path& file : files.data)
            if (!read_file(file, {"binary", false, true}, begin, take, progress)) return false;
        return true;
    }
    for (const fs::path& file : files.data) {
        const DumpCharset charset = dump_charset(head_of(file), files.charset);
        set_hint(charset);
        if (!read_file(file, {charset.name, charset.name == "gbk", false}, begin, take, progress))
            return false;
    }
    return true;
}

void BackupReader::set_hint(const DumpCharset& charset) {
    charset_hint_.clear();
    if (!charset.guessed) return;
    const std::string other = charset.name == "gbk" ? "utf8mb4" : "gbk";
    charset_hint_ = "（备份中没有 SET NAMES，已按字符集 " + charset.name +
                    " 读取；若备份是别的字符集，请在配置的 [source] 中写 charset = \"" + other + "\" 等）";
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
        std::string_view read(piece.data(), static_cast<std::size_t>(got));
        // The mark is no text of the dump's: the first statement starts after it.
        if (first && read.starts_with(kByteOrderMark)) read.remove_prefix(kByteOrderMark.size());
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
    if (problem == LoadProblem::failed) message += charset_hint_;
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
