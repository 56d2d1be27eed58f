#include "source_backup/backup_loader.h"

#include <mysql.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "source_backup/private_server.h"

namespace dede::backup_source {

namespace fs = std::filesystem;

namespace {

// Statements go to the server in batches of about this size, one round trip
// each. Small ones: the server's work for each statement of a batch grows
// with the batch's rest (a dump's 1 MB INSERTs in 16 MB batches loaded at
// half the speed of one at a time), so large INSERTs go singly.
constexpr std::size_t kBatchBytes = std::size_t{256} << 10;
// One-row INSERTs of a table are sent as one INSERT of rows up to this
// size, as mysqldump writes them.
constexpr std::size_t kMergedBytes = std::size_t{1} << 20;

struct MysqlCloser {
    void operator()(MYSQL* mysql) const { mysql_close(mysql); }
};
using Mysql = std::unique_ptr<MYSQL, MysqlCloser>;

std::string quoted_name(std::string_view name) {
    std::string out = "`";
    for (char c : name) out += c == '`' ? std::string("``") : std::string(1, c);
    return out + "`";
}

class Loader {
public:
    Loader(MYSQL* mysql, BackupReader& reader) : mysql_(mysql), reader_(reader) {}

    bool setup(const std::string& database) {
        return run("SET SESSION sql_mode='NO_AUTO_VALUE_ON_ZERO', foreign_key_checks=0, unique_checks=0") &&
               run("USE " + quoted_name(database));
    }

    bool begin_file(const FileText& text) {
        // The parts of a split table follow each other: its keys stay off.
        if (!flush_rows() || (!text.rows && !end_table()) || !send_batch()) return false;
        rows_file_ = text.rows;
        return run("SET NAMES " + text.charset);
    }

    bool take(const Statement& statement, const Verdict& verdict) {
        if (verdict.kind == StatementKind::database) return true;  // the dump's own name for the database
        if (verdict.kind == StatementKind::insert && !verdict.rows.empty()) {
            if (rows_file_ && verdict.table != table_ && !(end_table() && begin_table(verdict.table)))
                return false;
            return add_rows(verdict.table, verdict.rows, statement.line);
        }
        if (!flush_rows() || (rows_file_ && !end_table())) return false;
        return queue(statement.text, statement.line);
    }

    bool finish() { return flush_rows() && end_table() && send_batch(); }

private:
    bool run(const std::string& statement) {
        if (mysql_real_query(mysql_, statement.data(), statement.size()) == 0) {
            drain();
            return true;
        }
        return reader_.fail(LoadProblem::failed, mysql_error(mysql_));
    }

    // DedeCMS's rows of a table go in as mysqldump's do: the table locked,
    // its keys built once at the end rather than row by row.
    bool begin_table(const std::string& table) {
        table_ = table;
        return queue("LOCK TABLES " + quoted_name(table) + " WRITE", line_) &&
               queue("ALTER TABLE " + quoted_name(table) + " DISABLE KEYS", line_);
    }

    bool end_table() {
        if (table_.empty()) return true;
        const std::string table = std::exchange(table_, {});
        return flush_rows() && queue("ALTER TABLE " + quoted_name(table) + " ENABLE KEYS", line_) &&
               queue("UNLOCK TABLES", line_);
    }

    bool add_rows(const std::string& table, std::string_view rows, std::int64_t line) {
        if (!rows_.empty() && (rows_table_ != table || rows_.size() + rows.size() > kMergedBytes) &&
            !flush_rows())
            return false;
        if (rows_.empty()) {
            rows_table_ = table;
            rows_line_ = line;
            rows_ = "INSERT INTO " + quoted_name(table) + " VALUES ";
        } else {
            rows_ += ',';
        }
        rows_.append(rows);
        line_ = line;
        return true;
    }

    bool flush_rows() {
        if (rows_.empty()) return true;
        const bool ok = queue(rows_, rows_line_);
        rows_.clear();
        return ok;
    }

    bool queue(std::string_view statement, std::int64_t line) {
        batch_.append(statement);
        // A statement ended by another DELIMITER comes without its semicolon.
        const std::size_t last = statement.find_last_not_of(" \t\r\n");
        if (last == std::string_view::npos || statement[last] != ';') batch_ += ';';
        batch_ += '\n';
        lines_.push_back(line);
        line_ = line;
        return batch_.size() < kBatchBytes || send_batch();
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
        if (refused < 0) return true;
        return reader_.fail(LoadProblem::failed, reader_.where(line) + mysql_error(mysql_));
    }

    MYSQL* mysql_;
    BackupReader& reader_;
    bool rows_file_ = false;  // DedeCMS's data file being read
    std::string table_;       // whose keys are off
    std::string rows_;        // the INSERT being merged
    std::string rows_table_;
    std::int64_t rows_line_ = 0;
    std::int64_t line_ = 0;  // of the last statement taken
    std::string batch_;
    std::vector<std::int64_t> lines_;  // of the batch's statements
};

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

LoadResult load_backup(const BackupFiles& files, const std::string& socket, const Account& account,
                       const std::string& database, const LoadProgressCallback& progress,
                       const std::atomic<bool>& stop) {
    Mysql mysql(connect_private(socket, account.user, account.password, CLIENT_MULTI_STATEMENTS));
    if (!mysql) return {LoadProblem::failed, "无法连接私有MariaDB服务器"};
    BackupReader reader(database, mysql_get_server_version(mysql.get()), stop);
    Loader loader(mysql.get(), reader);
    if (!loader.setup(database)) return reader.result();
    const std::uintmax_t total = files.total_bytes;
    const bool read = reader.read(
        files, [&](const fs::path&, const FileText& text) { return loader.begin_file(text); },
        [&](const Statement& statement, const Verdict& verdict) { return loader.take(statement, verdict); },
        [&](std::uintmax_t bytes) {
            if (progress) progress({std::min(bytes, total), total});
        });
    if (!read || !loader.finish()) return reader.result();
    return {};
}

}  // namespace dede::backup_source
