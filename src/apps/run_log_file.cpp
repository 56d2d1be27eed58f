/*
 * Records one run in a text file of its own. The constructor picks a free name, writes the header
 * and then has the execution log pass its lines to the file. end_with stops that flow before it
 * adds the summary, and close copies the finished file to the fixed name, while discard removes it
 * instead. listening_ tells whether the log still holds the callback into this object, so that it
 * is taken back before the object goes.
 */
#include "apps/run_log_file.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "common/execution_log.h"
#include "common/version.h"
#include "site_verify/verification.h"

namespace dede::apps {

namespace {

constexpr std::string_view kHiddenPassword = "******";

// The profile as the log shows it: every password that is set hidden.
site_profile::SiteProfile without_passwords(site_profile::SiteProfile profile) {
    // The profile came by value, so the caller keeps the real passwords for its connections. An
    // empty password stays empty, and the log shows that none was set.
    for (auto* login : {&profile.source.login, &profile.target.login})
        if (!login->password.empty()) login->password = kHiddenPassword;
    return profile;
}

// The log's lines end in CR LF, as the execution log's do.
std::string with_crlf(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A line feed that already has its carriage return is left alone, so "a\r\nb\n" becomes
        // "a\r\nb\r\n" and no return is doubled.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    if (!out.ends_with("\r\n")) out += "\r\n";
    return out;
}

// The log's place in `folder` (created when missing): a second run in the
// same second gets a name of its own too.
std::filesystem::path free_log_path(const std::filesystem::path& folder, const DateTime& start) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::string name = run_log_name(start);
    std::filesystem::path path = folder / name;
    // symlink_status looks at the link itself, so a dangling link also counts as a taken name. The
    // second run of 09:30:07 gets "dede2nuvok-log-20240105-093007-2.txt"; the cut of four
    // characters relies on run_log_name ending in ".txt".
    for (int k = 2; std::filesystem::exists(std::filesystem::symlink_status(path, error)) && k < 100; ++k)
        path = folder / (name.substr(0, name.size() - 4) + "-" + std::to_string(k) + ".txt");
    return path;
}

}  // namespace

std::string run_log_name(const DateTime& start) {
    char name[64];
    std::snprintf(name, sizeof name, "dede2nuvok-log-%04d%02d%02d-%02d%02d%02d.txt", start.year, start.month,
                  start.day, start.hour, start.minute, start.second);
    return name;
}

std::string run_log_header(const DateTime& start, std::string_view command,
                           const site_profile::SiteProfile& profile) {
    std::string header = "dede2nuvok " + std::string(kVersion) + " 执行日志\n";
    header += "开始时间：" + standard_time_text(start) + "\n";
    header += "命令：" + std::string(command) + "\n";
    header += "织梦数据库：" + site_verify::source_name(profile) + "\n";
    header += "NUVOKCMS：" + site_verify::target_name(profile) + "\n";
    header += "站点配置：\n" + render_site_profile(without_passwords(profile), true);
    return with_crlf(header + "\n");
}

RunLogFile::RunLogFile(ExecutionLog& log, const std::filesystem::path& folder, const DateTime& start,
                       std::string_view command, const site_profile::SiteProfile& profile)
    : path_(free_log_path(folder, start)), file_(path_), log_(log) {
    // The header is written before the callback is set, so no log line can come above it.
    file_.write(run_log_header(start, command, profile));
    log_.send_lines_to([this](std::string_view line) { file_.write(line); });
}

RunLogFile::~RunLogFile() {
    // The callback holds this object's address and must not outlive it.
    if (listening_) log_.send_lines_to({});
}

void RunLogFile::end_with(std::string_view summary) {
    // The log is detached first, so no later line can land after the summary.
    log_.send_lines_to({});
    listening_ = false;
    file_.write(with_crlf("\n运行结果：\n" + std::string(summary) + "结束时间：" +
                          standard_time_text(current_local_time()) + "\n"));
}

void RunLogFile::discard() {
    // The file is closed before it is removed, since Windows may refuse to delete an open one. A
    // failed removal is ignored.
    close_file();
    std::error_code error;
    std::filesystem::remove(path_, error);
}

void RunLogFile::close_file() {
    if (listening_) log_.send_lines_to({});
    listening_ = false;
    file_.close();
}

bool RunLogFile::close() {
    // Closing comes before ok() is asked and before the file is read back, so that the copy holds
    // what was still buffered.
    close_file();
    if (!file_.ok()) return false;
    // The newest run's log also under the fixed name, as the report is.
    std::ifstream whole(path_, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    std::string error;
    if (whole.bad() || !write_file_safely(path_.parent_path() / kLatestLogName, text, error)) {
        // error() prefers this text to the file's own, so a failed copy is told even though the
        // run's log itself was written.
        latest_error_ = error.empty() ? "无法读取执行日志：" + path_.string() : error;
        return false;
    }
    return true;
}

}  // namespace dede::apps
