#include "source_backup/backup_loader.h"

#include <mysql.h>
#include <mysqld_error.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "source_backup/statement_splitter.h"

namespace dede::backup_source {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
// Statements go to the server in batches of about this size, one round trip
// each. Small ones: the server's work for each statement of a batch grows
// with the batch's rest (a dump's 1 MB INSERTs in 16 MB batches loaded at
// half the speed of one at a time), so a dump's large INSERTs go singly and
// DedeCMS's one-row INSERTs some hundred to a round trip.
constexpr std::size_t kBatchBytes = std::size_t{256} << 10;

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

struct MysqlCloser {
    void operator()(MYSQL* mysql) const { mysql_close(mysql); }
};
using Mysql = std::unique_ptr<MYSQL, MysqlCloser>;

struct GzCloser {
    void operator()(gzFile_s* file) const { gzclose(file); }
};
using GzFile = std::unique_ptr<gzFile_s, GzCloser>;

std::string quoted_name(const std::string& name) { return "`" + name + "`"; }

class Loader {
public:
    Loader(MYSQL* mysql, std::uintmax_t total, const LoadProgressCallback& progress,
           const std::atomic<bool>& stop)
        : mysql_(mysql), total_(total), progress_(progress), stop_(stop) {}

    bool setup(const std::string& database) {
        return run("SET SESSION sql_mode='NO_AUTO_VALUE_ON_ZERO', foreign_key_checks=0, unique_checks=0") &&
               run("CREATE DATABASE IF NOT EXISTS " + quoted_name(database) + " CHARACTER SET utf8mb4") &&
               run("USE " + quoted_name(database));
    }

    // Loads one file whose text is in `charset` ("binary": byte for byte).
    bool load_file(const fs::path& file, const std::string& charset, bool gbk_text) {
        GzFile in(gzopen(file.string().c_str(), "rb"));
        if (!in) return fail(LoadProblem::failed, file.string() + "：无法读取");
        gzbuffer(in.get(), kPieceBytes);
        if (!run("SET NAMES " + charset)) return false;
        file_ = file;
        StatementSplitter splitter(gbk_text);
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
            const std::string_view text(piece.data(), static_cast<std::size_t>(got));
            // Text has no NUL bytes; a dump escapes them as \0.
            if (first && text.find('\0') != std::string_view::npos)
                return fail(LoadProblem::not_sql, file.string() + "：不是SQL文本");
            first = false;
            bool ok = true;
            splitter.feed(text, [&](const Statement& statement) {
                if (!ok) return;
                batch_.append(statement.text).push_back('\n');
                lines_.push_back(statement.line);
                if (batch_.size() >= kBatchBytes) ok = send_batch();
            });
            if (!ok) return false;
            report(done_ + static_cast<std::uintmax_t>(gzoffset(in.get())));
            if (stop_) return fail(LoadProblem::stopped, "已停止");
        }
        std::int64_t line = 0;
        const bool cut = splitter.unfinished(line);
        if (!send_batch()) return false;
        // Text without one whole statement is no dump at all.
        if (cut && !any_ran_) return fail(LoadProblem::not_sql, where(line) + "不是SQL文本");
        if (cut)
            return fail(LoadProblem::truncated, where(line) + "备份文件在这条语句中间结束（文件不完整）");
        std::error_code ec;
        done_ += fs::file_size(file, ec);
        report(done_);
        return true;
    }

    bool finish() { return run("FLUSH TABLES"); }

    LoadResult result() const { return result_; }

private:
    bool run(const std::string& statement) {
        if (mysql_real_query(mysql_, statement.data(), statement.size()) == 0) {
            drain();
            return true;
        }
        return fail(LoadProblem::failed, mysql_error(mysql_));
    }

    // Frees the results of the statements after the first; -1 when all ran,
    // else the position of the statement the server refused.
    long drain() {
        long position = 0;
        while (true) {
            if (MYSQL_RES* result = mysql_store_result(mysql_)) mysql_free_result(result);
            ++position;
            const int more = mysql_next_result(mysql_);
            if (more < 0) return -1;
            if (more > 0) return position;
        }
    }

    bool send_batch() {
        if (batch_.empty()) return true;
        long refused = 0;
        if (mysql_real_query(mysql_, batch_.data(), batch_.size()) == 0) refused = drain();
        const std::int64_t line = refused >= 0 ? lines_[static_cast<std::size_t>(refused)] : 0;
        batch_.clear();
        lines_.clear();
        if (refused < 0) {
            any_ran_ = true;
            return true;
        }
        const unsigned code = mysql_errno(mysql_);
        const bool not_sql = code == ER_PARSE_ERROR && refused == 0 && !any_ran_;
        return fail(not_sql ? LoadProblem::not_sql : LoadProblem::failed, where(line) + mysql_error(mysql_));
    }

    std::string where(std::int64_t line) const { return file_.string() + ":" + std::to_string(line) + ": "; }

    bool fail(LoadProblem problem, std::string message) {
        result_ = {problem, std::move(message)};
        return false;
    }

    void report(std::uintmax_t read) const {
        if (progress_) progress_({std::min(read, total_), total_});
    }

    MYSQL* mysql_;
    std::uintmax_t total_;
    const LoadProgressCallback& progress_;
    const std::atomic<bool>& stop_;
    fs::path file_;
    std::string batch_;
    std::vector<std::int64_t> lines_;  // of the batch's statements
    bool any_ran_ = false;
    std::uintmax_t done_ = 0;  // bytes of the files loaded before this one
    LoadResult result_;
};

std::string head_of(const fs::path& file) {
    GzFile in(gzopen(file.string().c_str(), "rb"));
    if (!in) return {};
    std::string head(kPieceBytes, '\0');
    const int got = gzread(in.get(), head.data(), static_cast<unsigned>(head.size()));
    head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return head;
}

}  // namespace

std::string load_line(const LoadProgress& progress) {
    const auto megabytes = [](std::uintmax_t bytes) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / (1024.0 * 1024.0));
        return std::string(text);
    };
    const auto percent = progress.total ? progress.read * 100 / progress.total : 100;
    return "载入备份：" + megabytes(progress.read) + "/" + megabytes(progress.total) + " MB（" +
           std::to_string(percent) + "%）";
}

std::string dump_charset(std::string_view head) {
    const std::string text = upper(head);
    std::string name = name_after(text, "SET NAMES");
    if (name.empty()) name = name_after(text, "CHARSET");
    return name.empty() ? "utf8mb4" : name;
}

LoadResult load_backup(const BackupFiles& files, const std::string& socket, const std::string& database,
                       const LoadProgressCallback& progress, const std::atomic<bool>& stop) {
    Mysql mysql(mysql_init(nullptr));
    if (!mysql) return {LoadProblem::failed, "内存不足"};
    const unsigned long packet = 1UL << 30;
    mysql_optionsv(mysql.get(), MYSQL_OPT_MAX_ALLOWED_PACKET, &packet);
    if (!mysql_real_connect(mysql.get(), nullptr, "root", nullptr, nullptr, 0, socket.c_str(),
                            CLIENT_MULTI_STATEMENTS))
        return {LoadProblem::failed, mysql_error(mysql.get())};
    Loader loader(mysql.get(), files.total_bytes, progress, stop);
    if (!loader.setup(database)) return loader.result();
    if (files.dedecms_folder) {
        // DedeCMS writes the definitions in the tables' character set, and the
        // rows as the tables hold them, escaped byte by byte (addslashes): so
        // they go in as bytes and land in the tables' own character set.
        for (const fs::path& file : files.structure)
            if (!loader.load_file(file, dump_charset(head_of(file)), false)) return loader.result();
        for (const fs::path& file : files.data)
            if (!loader.load_file(file, "binary", false)) return loader.result();
    } else {
        for (const fs::path& file : files.data) {
            const std::string charset = dump_charset(head_of(file));
            if (!loader.load_file(file, charset, charset == "gbk")) return loader.result();
        }
    }
    if (!loader.finish()) return loader.result();
    return {};
}

}  // namespace dede::backup_source
