// dede2nuvok: the whole-site migration from the command line.
//   dede2nuvok migrate PROFILE [--fresh [--yes]] [--update] [--dry-run] [--report DIR] [--reload] [--open]
//   dede2nuvok verify PROFILE [--report DIR] [--reload] [--open]
//   dede2nuvok files PROFILE [--report DIR] [--reload] [--open]
//   dede2nuvok urls PROFILE [--report DIR] [--reload] [--check BASE] [--open]
//   dede2nuvok check PROFILE --site URL [--redirects [--old-site URL]] [--parallel N] [--rate N]
//                    [--timeout S] [--slow S] [--polite] [--search-page P] [--tag-page P] [--report DIR]
//   dede2nuvok rollback PROFILE [--dry-run] [--force] [--yes]
//   dede2nuvok profile
// Exit status: 0 every listed item (for `files`: every file; for `urls
// --check`: every new address answers 200; for `check`: every page is
// right) is in the target; 1 some are
// missing or the run stopped; 2 usage and profile errors (a backup that is
// not one included). rollback: 0 the migration map is empty afterwards, 1
// otherwise.

#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "apps/check_command.h"
#include "apps/command_session.h"
#include "apps/dede2nuvok_texts.h"
#include "apps/help_formatter.h"
#include "apps/shell_words.h"
#include "apps/site_commands.h"
#include "common/language.h"
#include "common/platform.h"
#include "common/version.h"
#include "site_profile/site_profile.h"

using namespace dede::apps;

// Builds the command line, parses it once, then hands the filled variables to the one subcommand
// that was named. The parser keeps references to the locals declared here, so they must live until
// parse has returned, and their values mean nothing before it.
int main(int argc, char** argv) {
    dede::platform::start_program();
    const dede::apps::Dede2nuvokTexts& texts = dede::apps::dede2nuvok_texts(dede::message_language());
    CLI::App app{std::string(texts.description), "dede2nuvok"};
    app.formatter(std::make_shared<dede::apps::HelpFormatter>(texts));
    // Has to come before the options and subcommands are added: CLI11 gives these defaults to an
    // option or a subcommand at its creation, so a later call would leave the earlier ones under
    // the library's own title.
    app.option_defaults()->group(std::string(texts.options_group));
    app.group(std::string(texts.subcommands_group));
    app.set_help_flag("-h,--help", std::string(texts.help_flag));
    app.set_version_flag("--version", "dede2nuvok " + std::string(dede::kVersion),
                         std::string(texts.version_flag));
    // Replaces the parser's message for each usage error. The text goes through usage_error_text,
    // so a Chinese locale gets a Chinese sentence where a rule matches; the hint about --help
    // follows on its own line.
    app.failure_message([&texts](const CLI::App*, const CLI::Error& error) {
        return "dede2nuvok: " + dede::apps::usage_error_text(texts, error.what()) + "\n" +
               std::string(texts.see_help) + "\n";
    });
    // Exactly one subcommand per call. The shared variables below rely on it: several subcommands
    // bind the same variable, and two in one call would overwrite each other's values.
    app.require_subcommand(1);
    app.footer(std::string(texts.footer));

    std::string profile_file;
    std::string report_folder;
    MigrateOptions options;
    // An alias, so --reload of verify, files and urls writes into the migrate options too; those
    // commands read it back through this name. It needs no copy after the parse, unlike the file
    // and folder.
    bool& reload = options.reload;
    bool open_report = false;
    const std::string file_type(texts.file_type), folder_type(texts.folder_type);
    // A subcommand makes its help flag before it takes the app's option group:
    // made again, it joins the group.
    const auto add_subcommand = [&](const char* name, std::string_view description) {
        CLI::App* command = app.add_subcommand(name, std::string(description));
        command->set_help_flag("-h,--help", std::string(texts.help_flag));
        return command;
    };
    // The three options that migrate, verify, files and urls share. check stays out of it because
    // it keeps its values in its own CheckOptions and has no --open.
    const auto add_report = [&](CLI::App* command) {
        command->add_option("--report", report_folder, std::string(texts.report))->type_name(folder_type);
        command->add_flag("--reload", reload, std::string(texts.reload));
        command->add_flag("--open", open_report, std::string(texts.open_report));
    };
    CLI::App* migrate_command = add_subcommand("migrate", texts.migrate);
    migrate_command->add_option("PROFILE", profile_file, std::string(texts.profile_file))
        ->required()
        ->type_name(file_type);
    migrate_command->add_flag("--fresh", options.fresh, std::string(texts.fresh));
    CLI::Option* update_flag =
        migrate_command->add_flag("--update", options.update, std::string(texts.update));
    // needs() makes the parser refuse --force without --update, so `migrate PROFILE --force` ends
    // with status 2 before any work starts. --restore follows the same rule.
    migrate_command->add_flag("--force", options.force, std::string(texts.update_force))->needs(update_flag);
    migrate_command->add_flag("--restore", options.restore, std::string(texts.update_restore))
        ->needs(update_flag);
    migrate_command->add_flag("--yes", options.yes, std::string(texts.yes));
    migrate_command->add_flag("--dry-run", options.dry_run, std::string(texts.dry_run));
    add_report(migrate_command);

    CLI::App* verify_command = add_subcommand("verify", texts.verify);
    verify_command->add_option("PROFILE", profile_file, std::string(texts.profile_file))
        ->required()
        ->type_name(file_type);
    add_report(verify_command);

    CLI::App* files_command = add_subcommand("files", texts.files);
    // Same variable as in the other subcommands, but the help text says that the profile needs a
    // [files] table. The parser does not test for the table; it knows the argument just as a
    // string.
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
    CheckOptions check_options;
    // The options below write straight into the settings. One that is not given leaves its field
    // as CheckSettings initialised it, so the defaults live there and not in this function.
    dede::site_check::CheckSettings& checking = check_options.settings;
    CLI::App* check_command = add_subcommand("check", texts.check_command);
    check_command->add_option("PROFILE", check_options.file, std::string(texts.profile_file))
        ->required()
        ->type_name(file_type);
    const std::string address_type(texts.address_type), number_type(texts.number_type),
        seconds_type(texts.seconds_type);
    check_command->add_option("--site", checking.site, std::string(texts.check_site))
        ->required()
        ->type_name(address_type);
    check_command->add_flag("--redirects", checking.redirects, std::string(texts.check_redirects));
    check_command->add_option("--old-site", checking.old_site, std::string(texts.check_old_site))
        ->type_name(address_type);
    // Both ends are allowed: 1 and 64 pass, 0 and 65 are refused while parsing and end with status
    // 2.
    check_command->add_option("--parallel", checking.parallel, std::string(texts.check_parallel))
        ->type_name(number_type)
        ->check(CLI::Range(1, 64));
    // Zero is accepted here, unlike for --timeout and --slow, whose PositiveNumber refuses it.
    check_command->add_option("--rate", checking.per_second, std::string(texts.check_rate))
        ->type_name(number_type)
        ->check(CLI::NonNegativeNumber);
    check_command->add_option("--timeout", checking.timeout, std::string(texts.check_timeout))
        ->type_name(seconds_type)
        ->check(CLI::PositiveNumber);
    check_command->add_option("--slow", checking.slow, std::string(texts.check_slow))
        ->type_name(seconds_type)
        ->check(CLI::PositiveNumber);
    check_command->add_flag("--polite", checking.polite, std::string(texts.check_polite));
    check_command->add_option("--search-page", checking.search_page, std::string(texts.check_search_page));
    check_command->add_option("--tag-page", checking.tag_page, std::string(texts.check_tag_page));
    check_command->add_option("--report", check_options.folder, std::string(texts.check_report))
        ->type_name(folder_type);
    check_command->add_flag("--reload", check_options.reload, std::string(texts.reload));

    CLI::App* rollback_command = add_subcommand("rollback", texts.rollback);
    rollback_command->add_option("PROFILE", profile_file, std::string(texts.profile_file))
        ->required()
        ->type_name(file_type);
    // Rollback has its own --dry-run, --force and --yes, kept apart from the migrate flags of the
    // same names, since --force means something different in the two commands.
    RollbackOptions undoing;
    rollback_command->add_flag("--dry-run", undoing.dry_run, std::string(texts.rollback_dry_run));
    rollback_command->add_flag("--force", undoing.force, std::string(texts.force));
    rollback_command->add_flag("--yes", undoing.yes, std::string(texts.rollback_yes));

    CLI::App* profile_command = add_subcommand("profile", texts.profile);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // exit() prints the help, the version or the error and returns the library's code. Help
        // and version arrive as exceptions too, with code 0; the other codes are the library's own
        // numbers and are folded into 2, the documented status for usage errors.
        const int status = app.exit(error);
        return status == 0 ? kComplete : kUsage;
    }
    const std::string command = dede::apps::command_text(argc, argv);
    // Copied after the parse, because the strings are empty until then. migrate takes one struct,
    // while verify, files and urls get the loose values.
    options.file = profile_file;
    options.folder = report_folder;
    options.command = command;
    // The command runs first, as the argument of this call, so its report is on disk before the
    // browser is asked for it. The status passes through unchanged, and an incomplete run opens
    // its report too. The full name is needed because the local flag open_report hides the
    // function.
    const auto then_open = [&](int status) {
        if (open_report) dede::apps::open_report(profile_file, report_folder);
        return status;
    };
    // An App converts to true when it was named on the command line, so at most one of these tests
    // succeeds.
    if (*migrate_command) return then_open(migrate(options, texts));
    if (*verify_command) return then_open(verify(profile_file, report_folder, reload, texts));
    if (*files_command) return then_open(files(profile_file, report_folder, reload, command, texts));
    if (*urls_command)
        return then_open(urls(profile_file, report_folder, reload, check_base, command, texts));
    if (*check_command) return check(check_options, texts);
    if (*rollback_command) return rollback(profile_file, undoing, texts);
    if (*profile_command) {
        // Goes to standard output with nothing else around it, so it can be redirected into a file
        // and edited as a new profile.
        std::cout << dede::site_profile::example_site_profile();
        return kComplete;
    }
    return kUsage;
}
