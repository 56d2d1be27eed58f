// dede2nuvok: the whole-site migration from the command line.
//   dede2nuvok migrate PROFILE [--fresh [--yes]] [--update] [--dry-run] [--report DIR] [--reload]
//   dede2nuvok verify PROFILE [--report DIR] [--reload]
//   dede2nuvok files PROFILE [--report DIR] [--reload]
//   dede2nuvok urls PROFILE [--report DIR] [--reload] [--check BASE]
//   dede2nuvok rollback PROFILE [--dry-run] [--force]
//   dede2nuvok profile
// Exit status: 0 every listed item (for `files`: every file; for `urls
// --check`: every new address answers 200) is in the target; 1 some are
// missing or the run stopped; 2 usage and profile errors (a backup that is
// not one included). rollback: 0 the migration map is empty afterwards, 1
// otherwise.

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <functional>
#include <iostream>

#include "apps/dede2nuvok_texts.h"
#include "apps/run_log_file.h"
#include "common/execution_log.h"
#include "common/language.h"
#include "common/safe_file.h"
#include "common/text.h"
#include "common/version.h"
#include "site_profile/site_profile.h"
#include "site_run/backup_serving.h"
#include "site_run/files_command.h"
#include "site_run/rollback.h"
#include "site_run/site_run.h"
#include "site_run/urls_command.h"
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
    if (!source->chosen().empty()) std::cout << source->chosen() << "\n";
    if (!source->loaded_now()) std::cout << "使用已载入的备份（缓存）：" << source->folder().string() << "\n";
    return source;
}

// Prints the summary and writes the report; false, with the reason on
// standard error, when the report could not be written. `summary` gets what
// was printed, for the log.
bool report(const SiteProfile& profile, const Verification& verification, const std::string& folder,
            bool files_last = false, std::string* summary = nullptr) {
    std::string text = verification_summary(verification, files_last);
    std::string error;
    const auto page = write_verification_report(
        profile, verification,
        folder.empty() ? default_report_folder(profile) : std::filesystem::path(folder), error);
    // The verdict stays the last line.
    if (!page.empty()) {
        const std::size_t last = text.rfind('\n', text.size() - 2);
        text.insert(last == std::string::npos ? 0 : last + 1, "核对报告：" + page.string() + "\n");
    }
    std::cout << text;
    if (summary) *summary += text;
    if (page.empty()) {
        std::cerr << "dede2nuvok: " << error << "\n";
        return false;
    }
    return true;
}

std::filesystem::path report_folder_of(const SiteProfile& profile, const std::string& folder) {
    return folder.empty() ? default_report_folder(profile) : std::filesystem::path(folder);
}

// An argument as a shell reads it back: quoted when it holds more than
// letters, digits and the marks of a path.
std::string shell_word(const std::string& word) {
    const bool plain = !word.empty() && word.find_first_not_of(
                                            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                            "0123456789/._-+=:,@%") == std::string::npos;
    if (plain) return word;
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string command_text(int argc, char** argv) {
    std::string text = "dede2nuvok";
    for (int k = 1; k < argc; ++k) text += " " + shell_word(argv[k]);
    return text;
}

// The run's log file, beside the report. Its lines end with the summary.
class RunLog {
public:
    RunLog(dede::ExecutionLog& log, const std::filesystem::path& folder, const std::string& command,
           const SiteProfile& profile)
        : file_(log, folder, dede::current_local_time(), command, profile) {}

    const std::filesystem::path& path() const { return file_.path(); }
    // False, with the reason on standard error, when the log cannot be written.
    bool ok() { return file_.ok() || close(); }
    bool close(std::string_view summary = {}) {
        if (!summary.empty()) file_.end_with(summary);
        if (file_.close()) return true;
        std::cerr << "dede2nuvok: 无法写入执行日志：" << file_.error() << "\n";
        return false;
    }

private:
    dede::RunLogFile file_;
};

// What a dry run found: what each step would handle, and what it would leave out.
void print_dry_run(const RunResult& result) {
    std::cout << "试运行，未写入任何数据。将处理：\n";
    for (const StepProgress& step : result.steps)
        std::cout << "  " << step.label << "：" << (step.name == "urls" ? "约 " : "") << step.total
                  << " 条\n";
    if (result.left_out.empty()) return;
    std::cout << "将不迁移：\n";
    for (const LeftOut& left : result.left_out)
        std::cout << "  " << left.label << "：" << reason_text(MissingReason::not_published) << " "
                  << left.not_published << " 条，" << reason_text(MissingReason::no_addon_row) << " "
                  << left.no_addon_row << " 条，" << reason_text(MissingReason::category_without_code) << " "
                  << left.category_without_code << " 条\n";
}

struct MigrateOptions {
    std::string file;
    bool fresh = false;
    bool yes = false;  // --fresh without the question at a terminal
    bool update = false;
    bool dry_run = false;
    std::string folder;
    bool reload = false;
    std::string command;
};

// One step alone on a target migrated before (`files`, `urls`): its log
// beside the report, its progress, then the verification and the report.
// Complete when the run completed and `whole` finds the step's part whole.
int run_alone(const SiteProfile& profile, const std::string& folder, const std::string& command,
              bool files_last,
              const std::function<RunResult(const ProgressCallback&, dede::ExecutionLog&)>& run,
              const std::function<bool(const RunResult&)>& whole) {
    const std::filesystem::path report_folder = report_folder_of(profile, folder);
    dede::ExecutionLog log;
    RunLog log_file(log, report_folder, command, profile);
    if (!log_file.ok()) return kIncomplete;
    ProgressPrinter printer(stdout, isatty(STDOUT_FILENO) == 1);
    const RunResult result = run(std::ref(printer), log);
    if (result.outcome == RunOutcome::refused) {
        std::cerr << "dede2nuvok: " << result.message << "\n";
        log_file.close("未开始：" + result.message + "\n");
        return kIncomplete;
    }
    std::string summary;
    if (result.outcome == RunOutcome::stopped) {
        std::cout << result.message << "\n";
        summary = result.message + "\n";
    }
    Verification verification = verify_site(profile, &result);
    verification.log = log_file.path();
    const bool reported = report(profile, verification, report_folder.string(), files_last, &summary);
    const bool logged = log_file.close(summary);
    return result.outcome == RunOutcome::completed && whole(result) && logged && reported ? kComplete
                                                                                          : kIncomplete;
}

// The command that continues a stopped fresh run: the same without --fresh.
std::string resume_command(const MigrateOptions& options) {
    std::string command = "dede2nuvok migrate " + shell_word(options.file);
    if (!options.folder.empty()) command += " --report " + shell_word(options.folder);
    return command;
}

int migrate(const MigrateOptions& options, const dede::Dede2nuvokTexts& texts) {
    auto profile = read_profile(options.file, texts);
    if (!profile) return kUsage;
    // A script (no terminal) empties the target as it always did.
    if (options.fresh && !options.dry_run && !options.yes && dede::on_terminal() &&
        !dede::confirm_fresh_start(*profile, texts))
        return kIncomplete;
    int status = kComplete;
    const Served served = serve(*profile, options.reload, status);
    if (status != kComplete) return status;
    std::signal(SIGINT, on_interrupt);
    const std::filesystem::path report_folder = report_folder_of(*profile, options.folder);
    dede::ExecutionLog log;
    std::optional<RunLog> log_file;
    if (!options.dry_run) {
        log_file.emplace(log, report_folder, options.command, *profile);
        // Nothing is written to a target whose run could not be recorded.
        if (!log_file->ok()) return kIncomplete;
    }
    ProgressPrinter printer(stdout, isatty(STDOUT_FILENO) == 1);
    RunSettings settings{*profile, options.fresh, options.dry_run};
    settings.update = options.update;
    if (options.fresh) settings.resume_command = resume_command(options);
    const RunResult result = run_site_migration(settings, g_stop, std::ref(printer), log);
    if (result.outcome == RunOutcome::refused) {
        std::cerr << "dede2nuvok: " << result.message << "\n";
        if (log_file) log_file->close("未开始：" + result.message + "\n");
        return kIncomplete;
    }
    if (options.dry_run) {
        if (result.outcome == RunOutcome::stopped) {
            std::cerr << "dede2nuvok: " << result.message << "\n";
            return kIncomplete;
        }
        print_dry_run(result);
        return kComplete;
    }
    Verification verification = verify_site(*profile, &result);
    verification.log = log_file->path();
    std::string summary = written_summary(result);
    if (options.update) summary += "已更新 " + std::to_string(result.updated()) + " 条。\n";
    if (result.changed() > 0)
        summary +=
            "织梦中已修改的 " + std::to_string(result.changed()) + " 条未更新（加 --update 可更新）。\n";
    std::cout << summary;
    // The verdict tells a stop and how to go on; a failed verification cannot.
    if (result.outcome == RunOutcome::stopped && !verification.error.empty()) {
        std::cout << result.message << "\n";
        summary += result.message + "\n";
    }
    const bool reported = report(*profile, verification, report_folder.string(), false, &summary);
    const bool logged = log_file->close(summary);
    const bool complete = result.outcome == RunOutcome::completed && verification.complete();
    return complete && logged && reported ? kComplete : kIncomplete;
}

int files(const std::string& file, const std::string& folder, bool reload, const std::string& command,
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
    return run_alone(
        *profile, folder, command, true,
        [&](const ProgressCallback& progress, dede::ExecutionLog& log) {
            return run_files_only(*profile, g_stop, progress, log);
        },
        [](const RunResult& result) { return result.files && result.files->complete(); });
}

// Every new address asked of the running site; the ones that fail printed.
int check_urls(const SiteProfile& profile, const std::string& base) {
    dede::ExecutionLog log;
    const UrlsCheckResult result = check_site_urls(profile, base, g_stop, log);
    if (!result.error.empty()) {
        std::cerr << "dede2nuvok: " << result.error << "\n";
        return kIncomplete;
    }
    for (const FailedAddress& failed : result.check.failed)
        std::cout << failed.status << " " << failed.address
                  << (failed.error.empty() ? "" : "（" + failed.error + "）") << "\n";
    std::cout << "检查新地址 " << result.check.checked << " 个，未返回 200 的 " << result.check.failed.size()
              << " 个。\n";
    return result.check.finished && result.check.failed.empty() ? kComplete : kIncomplete;
}

int urls(const std::string& file, const std::string& folder, bool reload, const std::string& check_base,
         const std::string& command, const dede::Dede2nuvokTexts& texts) {
    auto profile = read_profile(file, texts);
    if (!profile) return kUsage;
    int status = kComplete;
    const Served served = serve(*profile, reload, status);
    if (status != kComplete) return status;
    std::signal(SIGINT, on_interrupt);
    if (!check_base.empty()) return check_urls(*profile, check_base);
    return run_alone(
        *profile, folder, command, false,
        [&](const ProgressCallback& progress, dede::ExecutionLog& log) {
            return run_urls_only(*profile, g_stop, progress, log);
        },
        [](const RunResult& result) {
            return result.urls && result.urls->finished && result.urls->error.empty() &&
                   result.urls->bodies_failed == 0;
        });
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

// Reads only the target, so a profile's backup is not served.
int rollback(const std::string& file, bool dry_run, bool force, const dede::Dede2nuvokTexts& texts) {
    auto profile = read_profile(file, texts);
    if (!profile) return kUsage;
    dede::ExecutionLog log;
    const RollbackResult result = rollback_migration({*profile, dry_run, force}, log);
    if (result.refused) {
        std::cerr << "dede2nuvok: " << result.message << "\n";
        return kIncomplete;
    }
    std::cout << rollback_summary(result, dry_run);
    if (!result.kept.empty()) std::cout << texts.kept_hint << "\n";
    return result.emptied() ? kComplete : kIncomplete;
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
    MigrateOptions options;
    bool& reload = options.reload;
    bool& dry_run = options.dry_run;
    bool force = false;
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
    migrate_command->add_flag("--fresh", options.fresh, std::string(texts.fresh));
    migrate_command->add_flag("--update", options.update, std::string(texts.update));
    migrate_command->add_flag("--yes", options.yes, std::string(texts.yes));
    migrate_command->add_flag("--dry-run", options.dry_run, std::string(texts.dry_run));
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

    std::string check_base;
    CLI::App* urls_command = add_subcommand("urls", texts.urls);
    urls_command->add_option("PROFILE", profile_file, std::string(texts.profile_file))
        ->required()
        ->type_name(file_type);
    add_report(urls_command);
    urls_command->add_option("--check", check_base, std::string(texts.check))
        ->type_name(std::string(texts.address_type));
    CLI::App* rollback_command = add_subcommand("rollback", texts.rollback);
    rollback_command->add_option("PROFILE", profile_file, std::string(texts.profile_file))
        ->required()
        ->type_name(file_type);
    rollback_command->add_flag("--dry-run", dry_run, std::string(texts.rollback_dry_run));
    rollback_command->add_flag("--force", force, std::string(texts.force));

    CLI::App* profile_command = add_subcommand("profile", texts.profile);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int status = app.exit(error);
        return status == 0 ? kComplete : kUsage;
    }
    const std::string command = command_text(argc, argv);
    options.file = profile_file;
    options.folder = report_folder;
    options.command = command;
    if (*migrate_command) return migrate(options, texts);
    if (*verify_command) return verify(profile_file, report_folder, reload, texts);
    if (*files_command) return files(profile_file, report_folder, reload, command, texts);
    if (*urls_command) return urls(profile_file, report_folder, reload, check_base, command, texts);
    if (*rollback_command) return rollback(profile_file, dry_run, force, texts);
    if (*profile_command) {
        std::cout << example_site_profile();
        return kComplete;
    }
    return kUsage;
}
