/*
 * Turns a profile's source and target into connection settings, picks the MySQL or SQLite writer
 * and run lock by the target's kind, and opens a target for a run. open_target checks in a fixed
 * order: the SQLite file itself, the open, the tables found inside, then the run lock when the run
 * writes. The first check to fail leaves its message in the refusal; an empty refusal is the
 * go-ahead. open_profile_target puts the profile's own checks in front, while
 * target_refusal_before_open tries a SQLite file without the lock and closes it again.
 */
#include "site_run/target_profile.h"

#include "common/execution_log.h"
#include "mysql_target/run_lock.h"
#include "mysql_target/site_writer.h"
#include "site_run/run_steps.h"
#include "sqlite_target/database_file.h"
#include "sqlite_target/run_lock.h"
#include "sqlite_target/site_writer.h"
#include "target_rows/target_tables.h"

using namespace dede::site_profile;

namespace dede::site_migration {

namespace {
// Leaves the table prefix and the socket at their defaults; source_settings adds both, while a
// MySQL target connects with these settings as they are.
SourceSettings login_settings(const MysqlLogin& login) {
    SourceSettings settings;
    settings.host = login.host;
    settings.port = login.port;
    settings.account = login.user;
    settings.password = login.password;
    settings.database = login.database;
    // As in the windows: a link slower than the default can be given more.
    settings.io_timeout_seconds = io_timeout_seconds();
    return settings;
}
}  // namespace

SourceSettings source_settings(const SourceProfile& source) {
    SourceSettings settings = login_settings(source.login);
    settings.table_prefix = source.prefix;
    settings.socket = source.socket;
    return settings;
}

SourceSettings mysql_target_settings(const TargetProfile& target) { return login_settings(target.login); }

std::unique_ptr<TargetWriter> make_target_writer(const TargetProfile& target, ExecutionLog& log) {
    if (target.kind == TargetKind::sqlite)
        return std::make_unique<sqlite_target::SiteWriter>(target.file, log);
    return std::make_unique<mysql_target::SiteWriter>(mysql_target_settings(target), log);
}

RunLockAnswer take_run_lock(const TargetProfile& target) {
    if (target.kind == TargetKind::sqlite) return sqlite_target::take_run_lock(target.file);
    return mysql_target::take_run_lock(mysql_target_settings(target));
}

namespace {
// A set busy flag means another run holds the lock, so the message asks the user to wait and gives
// the start time when it is known. Otherwise the attempt to lock failed, and its error is shown
// instead.
std::string run_lock_refusal(const RunLockAnswer& answer) {
    if (!answer.busy) return "无法锁定NUVOKCMS数据库（" + answer.error + "），未写入任何数据。";
    return "另一个迁移正在写入这个NUVOKCMS数据库（" +
           (answer.since.empty() ? std::string("开始时间不明") : "自 " + answer.since + " 起") +
           "），同一时间只能有一个运行写入它；本次已拒绝，未写入任何数据。请等它结束后再运行。";
}
}  // namespace

namespace {
std::string target_words(const TargetProfile& target) {
    if (target.kind == TargetKind::sqlite) return target.file.string();
    return "MySQL数据库 " + target.login.database + "（" + target.login.host + ":" +
           std::to_string(target.login.port) + "）";
}

// Why an opened target is not one to write a site into: another program's
// database (or DedeCMS's own) is never filled with NuvokCMS's tables.
std::string contents_refusal(TargetWriter& writer, const TargetProfile& target) {
    const auto rows = writer.select(writer.table_names_statement());
    // A failed query is a refusal too, so a database that cannot be read is not taken for an empty
    // one.
    if (!rows)
        return "无法读取 " + target_words(target) + " 中的表（" + writer.error() + "），未写入任何数据。";
    std::vector<std::string> tables;
    for (const auto& row : *rows)
        if (!row.empty()) tables.push_back(row.front());
    // Every answer but foreign passes, so contents_of alone decides which table names make a
    // database foreign.
    if (contents_of(tables) != TargetContents::foreign) return {};
    return target_words(target) + " 不是NUVOKCMS数据库：其中有其他程序的表（" + some_tables(tables) +
           "），没有NuvokCMS的表。为免写坏它，未写入任何数据；请选择NuvokCMS网站的数据库（或一个空的数据库）"
           "。";
}
}  // namespace

std::string target_refusal_before_open(const TargetProfile& target) {
    if (target.kind != TargetKind::sqlite) return {};
    if (std::string refusal = sqlite_target::database_file_refusal(target.file); !refusal.empty())
        return refusal;
    // A local log serves this trial opening, because the check comes before the command writes its
    // own log beside the file.
    ExecutionLog log;
    const std::unique_ptr<TargetWriter> writer = make_target_writer(target, log);
    if (!writer->open()) return writer->error();
    std::string refusal = contents_refusal(*writer, target);
    writer->close();
    return refusal;
}

OpenedTarget open_target(const TargetProfile& target, ExecutionLog& log, bool writes) {
    OpenedTarget opened{{}, make_target_writer(target, log), {}};
    // Told before the file is opened, so that nothing (not even the lock) lies beside it.
    if (target.kind == TargetKind::sqlite) opened.refusal = sqlite_target::database_file_refusal(target.file);
    if (!opened.refusal.empty()) return opened;
    if (!opened.writer->open()) {
        opened.refusal = opened.writer->error();
    } else if (opened.refusal = contents_refusal(*opened.writer, target); !opened.refusal.empty()) {
        opened.writer->close();
    } else if (writes) {
        // Taken last, so a target refused for its file or its contents is never locked.
        opened.lock = take_run_lock(target);
        if (!opened.lock.lock) opened.refusal = run_lock_refusal(opened.lock);
        // Every batch is written only while the lock is still the run's.
        opened.writer->watch_lock(opened.lock.lock.get());
    }
    return opened;
}

OpenedTarget open_profile_target(const SiteProfile& profile, ExecutionLog& log, bool writes) {
    std::string refusal = profile_refusal(profile);
    // There is no writer in this case, so callers must test the refusal before they touch the
    // writer.
    if (!refusal.empty()) return OpenedTarget{{}, nullptr, std::move(refusal)};
    return open_target(profile.target, log, writes);
}

}  // namespace dede::site_migration
