// dede2nuvok: the whole-site migration from the command line.
//   dede2nuvok migrate PROFILE [--fresh [--yes]] [--dry-run] [--report DIR] [--reload]
//   dede2nuvok verify PROFILE [--report DIR] [--reload]
//   dede2nuvok files PROFILE [--report DIR] [--reload]
//   dede2nuvok profile
// Exit status: 0 every listed item (for `files`: every file) is in the
// target; 1 some are missing or the run stopped; 2 usage and profile errors
// (a backup that is not one included).

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>

#include "apps/dede2nuvok_texts.h"
#include "common/execution_log.h"
#include "common/language.h"
#include "common/safe_file.h"
#include "common/text.h"
#include "common/version.h"
#include "site_profile/site_profile.h"
#include "site_run/backup_serving.h"
#include "site_run/files_command.h"
#include "site_run/site_run.h"
#include "terminal_progress.h"
#include "terminal_questions.h"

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

std::optional<SiteProfile> read_profile(const std::string& file, const dede::Dede2nuvokTexts& texts) {
    auto loaded = load_site_profile(file);
    if (auto* error = std::get_if<ProfileError>(&loaded)) {
        std::cerr << "dede2nuvok: " << error->text(texts.language) << "\n";
        return std::nullopt;
    }
    if (dede::on_terminal()) dede::ask_missing_passwords(std::get<SiteProfile>(loaded), texts);
    return std::get<SiteProfile>(std::move(loaded));
}

using Served = std::optional<dede::backup_source::BackupSource>;

// A profile that reads a backup gets its server here, for the command's
// lifetime; `status` is set when that failed.
Served serve(SiteProfile& profile, bool reload, int& status) {
    status = kComplete;
    if (profile.source.backup.empty()) return std::nullopt;
    std::signal(SIGINT, on_interrupt);
    LoadPrinter printer(stdout, isatty(STDOUT_FILENO) == 1);
    auto served = serve_backup(profile, {reload}, std::ref(printer), g_stop);
    if (auto* failure = std::get_if<dede::backup_source::BackupFailure>(&served)) {
        std::cerr << "dede2nuvok: " << failure->message << "\n";
        status = failure->problem == dede::backup_source::BackupProblem::unusable ? kUsage : kIncomplete;
        return std::nullopt;
    }
    Served source = std::move(std::get<Served>(served));
    if (!source->loaded_now()) std::cout << "使用已载入的备份（缓存）：" << source->folder().string() << "\n";
    return source;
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

int migrate(const std::string& file, bool fresh, bool yes, bool dry_run, const std::string& folder,
            bool reload, const dede::Dede2nuvokTexts& texts) {
    auto profile = read_profile(file, texts);
    if (!profile) return kUsage;
    // A script (no terminal) empties the target as it always did.
    if (fresh && !dry_run && !yes && dede::on_terminal() && !dede::confirm_fresh_start(*profile, texts))
        return kIncomplete;
    int status = kComplete;
    const Served served = serve(*profile, reload, status);
    if (status != kComplete) return status;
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

int files(const std::string& file, const std::string& folder, bool reload,
          const dede::Dede2nuvokTexts& texts) {
    auto profile = read_profile(file, texts);
    if (!profile) return kUsage;
    if (!profile->files) {
        std::cerr << "dede2nuvok: " << file << ": " << texts.no_files_table << "\n";
        return kUsage;
    }
    int status = kComplete;
    const Served served = serve(*profile, reload, status);
    if (status != kComplete) return status;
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

int verify(const std::string& file, const std::string& folder, bool reload,
           const dede::Dede2nuvokTexts& texts) {
    auto profile = read_profile(file, texts);
    if (!profile) return kUsage;
    int status = kComplete;
    const Served served = serve(*profile, reload, status);
    if (status != kComplete) return status;
    const Verification verification = verify_site(*profile);
    return report(*profile, verification, folder) && verification.complete() ? kComplete : kIncomplete;
}

// Terminal columns of a UTF-8 text: the Chinese characters and full-width
// marks of the help (three- and four-byte sequences) take two, others one.
std::size_t display_columns(std::string_view text) {
    std::size_t columns = 0;
    for (std::size_t i = 0; i < text.size();
         i += dede::utf8_sequence_length(static_cast<unsigned char>(text[i])))
        columns += dede::utf8_sequence_length(static_cast<unsigned char>(text[i])) >= 3 ? 2 : 1;
    return columns;
}

// CLI11's help in the texts' language: its labels, "用法：" as the other
// programs write it, and options aligned by columns rather than bytes.
class HelpFormatter : public CLI::Formatter {
public:
    explicit HelpFormatter(const dede::Dede2nuvokTexts& texts)
        : chinese_(texts.language == dede::Language::chinese) {
        label("Usage", std::string(texts.usage));
        label("OPTIONS", std::string(texts.options));
        label("SUBCOMMAND", std::string(texts.subcommand));
        label("SUBCOMMANDS", std::string(texts.subcommand));
        label("REQUIRED", std::string(texts.required));
        label("Positionals", std::string(texts.positionals_group));
    }
    std::string make_usage(const CLI::App* app, std::string name) const override {
        std::string usage = CLI::Formatter::make_usage(app, std::move(name));
        if (chinese_ && usage.starts_with(get_label("Usage") + ": "))
            usage.replace(get_label("Usage").size(), 2, "：");
        return usage;
    }
    std::string make_option(const CLI::Option* option, bool is_positional) const override {
        std::string line = "  " + make_option_name(option, is_positional) + make_option_opts(option);
        const std::size_t columns = display_columns(line);
        if (columns < get_column_width()) {
            line.append(get_column_width() - columns, ' ');
        } else {
            line += "\n" + std::string(get_column_width(), ' ');
        }
        return line + make_option_desc(option) + "\n";
    }

private:
    bool chinese_;
};

}  // namespace

int main(int argc, char** argv) {
    // A file-size limit then fails the write (and names it) instead of
    // killing the program halfway through a report.
    std::signal(SIGXFSZ, SIG_IGN);
    const dede::Dede2nuvokTexts& texts = dede::dede2nuvok_texts(dede::message_language());
    CLI::App app{std::string(texts.description), "dede2nuvok"};
    app.formatter(std::make_shared<HelpFormatter>(texts));
    app.option_defaults()->group(std::string(texts.options_group));
    app.group(std::string(texts.subcommands_group));
    app.set_help_flag("-h,--help", std::string(texts.help_flag));
    app.set_version_flag("--version", std::string(dede::kVersion), std::string(texts.version_flag));
    app.failure_message([&texts](const CLI::App*, const CLI::Error& error) {
        return "dede2nuvok: " + dede::usage_error_text(texts, error.what()) + "\n" +
               std::string(texts.see_help) + "\n";
    });
    app.require_subcommand(1);
    app.footer(std::string(texts.footer));

    std::string profile_file;
    std::string report_folder;
    bool fresh = false;
    bool yes = false;
    bool dry_run = false;
    bool reload = false;
    const std::string file_type(texts.file_type), folder_type(texts.folder_type);
    // A subcommand makes its help flag before it takes the app's option group:
    // made again, it joins the group.
    const auto add_subcommand = [&](const char* name, std::string_view description) {
        CLI::App* command = app.add_subcommand(name, std::string(description));
        command->set_help_flag("-h,--help", std::string(texts.help_flag));
        return command;
    };
    const auto add_report = [&](CLI::App* command) {
        command->add_option("--report", report_folder, std::string(texts.report))->type_name(folder_type);
        command->add_flag("--reload", reload, std::string(texts.reload));
    };
    CLI::App* migrate_command = add_subcommand("migrate", texts.migrate);
    migrate_command->add_option("PROFILE", profile_file, std::string(texts.profile_file))
        ->required()
        ->type_name(file_type);
    migrate_command->add_flag("--fresh", fresh, std::string(texts.fresh));
    migrate_command->add_flag("--yes", yes, std::string(texts.yes));
    migrate_command->add_flag("--dry-run", dry_run, std::string(texts.dry_run));
    add_report(migrate_command);

    CLI::App* verify_command = add_subcommand("verify", texts.verify);
    verify_command->add_option("PROFILE", profile_file, std::string(texts.profile_file))
        ->required()
        ->type_name(file_type);
    add_report(verify_command);

    CLI::App* files_command = add_subcommand("files", texts.files);
    files_command->add_option("PROFILE", profile_file, std::string(texts.profile_with_files))
        ->required()
        ->type_name(file_type);
    add_report(files_command);

    CLI::App* profile_command = add_subcommand("profile", texts.profile);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int status = app.exit(error);
        return status == 0 ? kComplete : kUsage;
    }
    if (*migrate_command) return migrate(profile_file, fresh, yes, dry_run, report_folder, reload, texts);
    if (*verify_command) return verify(profile_file, report_folder, reload, texts);
    if (*files_command) return files(profile_file, report_folder, reload, texts);
    if (*profile_command) {
        std::cout << example_site_profile();
        return kComplete;
    }
    return kUsage;
}
