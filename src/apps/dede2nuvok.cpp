// dede2nuvok: the whole-site migration from the command line.
//   dede2nuvok migrate PROFILE [--fresh] [--dry-run] [--report DIR]
//   dede2nuvok verify PROFILE [--report DIR]
//   dede2nuvok files PROFILE [--report DIR]
//   dede2nuvok profile
// Exit status: 0 every listed item (for `files`: every file) is in the
// target; 1 some are missing or the run stopped; 2 usage and profile errors.

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>

#include "common/execution_log.h"
#include "common/safe_file.h"
#include "common/version.h"
#include "site_profile/site_profile.h"
#include "site_run/files_command.h"
#include "site_run/site_run.h"
#include "terminal_progress.h"

namespace {

using namespace dede::site_migration;

constexpr int kComplete = 0;
constexpr int kIncomplete = 1;
constexpr int kUsage = 2;

std::atomic<bool> g_stop{false};

// The first Ctrl+C asks the run to stop between two rows; a second ends the
// program at once.
extern "C" void on_interrupt(int) {
    if (g_stop.exchange(true)) std::_Exit(kIncomplete);
}

std::optional<SiteProfile> read_profile(const std::string& file) {
    auto loaded = load_site_profile(file);
    if (auto* error = std::get_if<ProfileError>(&loaded)) {
        std::cerr << "dede2nuvok: " << error->text() << "\n";
        return std::nullopt;
    }
    return std::get<SiteProfile>(std::move(loaded));
}

// Prints the summary and writes the report; false, with the reason on
// standard error, when the report could not be written.
bool report(const SiteProfile& profile, const Verification& verification, const std::string& folder) {
    std::cout << verification_summary(verification);
    std::string error;
    const auto page = write_verification_report(
        profile, verification,
        folder.empty() ? default_report_folder(profile) : std::filesystem::path(folder), error);
    if (page.empty()) {
        std::cerr << "dede2nuvok: " << error << "\n";
        return false;
    }
    std::cout << "核对报告：" << page.string() << "\n";
    return true;
}

// The log's name in `folder`, which is made when missing.
std::filesystem::path log_path(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return folder / "dede2nuvok-log.txt";
}

// The run's log lines go to a file beside the report as they come.
class LogFile {
public:
    LogFile(dede::ExecutionLog& log, const std::filesystem::path& folder)
        : file_(log_path(folder)), log_(log) {
        log_.send_lines_to([this](std::string_view line) { file_.write(line); });
    }
    ~LogFile() { log_.send_lines_to({}); }
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Closes the file; false, with the reason on standard error, when the
    // log could not be written whole.
    bool close() {
        file_.close();
        if (file_.ok()) return true;
        std::cerr << "dede2nuvok: 无法写入执行日志：" << file_.error() << "\n";
        return false;
    }
    bool ok() { return file_.ok() || close(); }

private:
    dede::AppendFile file_;
    dede::ExecutionLog& log_;
};

std::filesystem::path report_folder_of(const SiteProfile& profile, const std::string& folder) {
    return folder.empty() ? default_report_folder(profile) : std::filesystem::path(folder);
}

int migrate(const std::string& file, bool fresh, bool dry_run, const std::string& folder) {
    auto profile = read_profile(file);
    if (!profile) return kUsage;
    std::signal(SIGINT, on_interrupt);
    const std::filesystem::path report_folder = report_folder_of(*profile, folder);
    dede::ExecutionLog log;
    std::optional<LogFile> log_file;
    if (!dry_run) {
        log_file.emplace(log, report_folder);
        // Nothing is written to a target whose run could not be recorded.
        if (!log_file->ok()) return kIncomplete;
    }
    ProgressPrinter printer(stdout, isatty(STDOUT_FILENO) == 1);
    const RunResult result = run_site_migration({*profile, fresh, dry_run}, g_stop, std::ref(printer), log);
    const bool logged = !log_file || log_file->close();
    if (result.outcome == RunOutcome::refused) {
        std::cerr << "dede2nuvok: " << result.message << "\n";
        return kIncomplete;
    }
    if (dry_run) {
        std::cout << "试运行，未写入任何数据。将处理：\n";
        for (const StepProgress& step : result.steps)
            std::cout << "  " << step.label << "：" << step.total << " 条\n";
        return kComplete;
    }
    std::cout << "写入 " << result.written() << " 条。\n";
    if (result.outcome == RunOutcome::stopped) std::cout << result.message << "\n";
    const Verification verification = verify_site(*profile, &result);
    const bool reported = report(*profile, verification, report_folder.string());
    const bool complete = result.outcome == RunOutcome::completed && verification.complete();
    return complete && logged && reported ? kComplete : kIncomplete;
}

int files(const std::string& file, const std::string& folder) {
    auto profile = read_profile(file);
    if (!profile) return kUsage;
    if (!profile->files) {
        std::cerr << "dede2nuvok: " << file << ": files: 配置中没有 [files] 表\n";
        return kUsage;
    }
    std::signal(SIGINT, on_interrupt);
    const std::filesystem::path report_folder = report_folder_of(*profile, folder);
    dede::ExecutionLog log;
    LogFile log_file(log, report_folder);
    if (!log_file.ok()) return kIncomplete;
    ProgressPrinter printer(stdout, isatty(STDOUT_FILENO) == 1);
    const RunResult result = run_files_only(*profile, g_stop, std::ref(printer), log);
    const bool logged = log_file.close();
    if (result.outcome == RunOutcome::refused) {
        std::cerr << "dede2nuvok: " << result.message << "\n";
        return kIncomplete;
    }
    if (result.outcome == RunOutcome::stopped) std::cout << result.message << "\n";
    const bool reported = report(*profile, verify_site(*profile, &result), report_folder.string());
    const bool all_there = result.files && result.files->complete();
    return result.outcome == RunOutcome::completed && all_there && logged && reported ? kComplete
                                                                                      : kIncomplete;
}

int verify(const std::string& file, const std::string& folder) {
    auto profile = read_profile(file);
    if (!profile) return kUsage;
    const Verification verification = verify_site(*profile);
    return report(*profile, verification, folder) && verification.complete() ? kComplete : kIncomplete;
}

}  // namespace

int main(int argc, char** argv) {
    // A file-size limit then fails the write (and names it) instead of
    // killing the program halfway through a report.
    std::signal(SIGXFSZ, SIG_IGN);
    CLI::App app{"dede2nuvok：把整个织梦（DedeCMS）网站一步迁移到NUVOKCMS", "dede2nuvok"};
    app.set_version_flag("--version", std::string(dede::kVersion));
    app.require_subcommand(1);
    app.footer(
        "密码可由环境变量 DEDE2NUVOK_SOURCE_PASSWORD 和 DEDE2NUVOK_TARGET_PASSWORD 给出（优先于配置文件）。\n"
        "退出状态：0 所有应迁移的内容（files：所有文件）都已在NUVOKCMS中；1 "
        "有内容或文件未迁移，或迁移被停止；"
        "2 用法或配置错误。");

    std::string profile_file;
    std::string report_folder;
    bool fresh = false;
    bool dry_run = false;
    CLI::App* migrate_command =
        app.add_subcommand("migrate", "按站点配置迁移整个网站（有 [files] 表时连同网站文件），然后核对");
    migrate_command->add_option("PROFILE", profile_file, "站点配置（TOML）")->required();
    migrate_command->add_flag("--fresh", fresh, "先清空NUVOKCMS的分类表和内容表，重新迁移");
    migrate_command->add_flag("--dry-run", dry_run, "只连接并统计，不写入");
    migrate_command->add_option("--report", report_folder, "核对报告的目录（默认在目标旁边）");

    CLI::App* verify_command = app.add_subcommand("verify", "只核对：列出没有迁移过去的内容及原因");
    verify_command->add_option("PROFILE", profile_file, "站点配置（TOML）")->required();
    verify_command->add_option("--report", report_folder, "核对报告的目录（默认在目标旁边）");

    CLI::App* files_command =
        app.add_subcommand("files", "只处理网站文件：按已迁移的数据复制或下载文件，并把旧网址改为站内地址");
    files_command->add_option("PROFILE", profile_file, "站点配置（TOML，需有 [files] 表）")->required();
    files_command->add_option("--report", report_folder, "核对报告的目录（默认在目标旁边）");

    CLI::App* profile_command = app.add_subcommand("profile", "打印带注释的站点配置示例");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int status = app.exit(error);
        return status == 0 ? kComplete : kUsage;
    }
    if (*migrate_command) return migrate(profile_file, fresh, dry_run, report_folder);
    if (*verify_command) return verify(profile_file, report_folder);
    if (*files_command) return files(profile_file, report_folder);
    if (*profile_command) {
        std::cout << example_site_profile();
        return kComplete;
    }
    return kUsage;
}
