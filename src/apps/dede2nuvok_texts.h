#pragma once
// dede2nuvok's own texts for the person at the terminal: the help, usage
// errors and the profile's faults, in the language of the user's locale. The
// texts of the run itself (progress, summary, report, log) are the windows'
// Chinese texts and live with the run.

#include <string>
#include <string_view>

#include "common/language.h"

namespace dede::apps {

struct Dede2nuvokTexts {
    std::string_view description;
    std::string_view footer;
    std::string_view migrate, verify, files, urls, profile;  // the subcommands
    std::string_view profile_file,
        profile_with_files;  // the PROFILE argument of migrate and verify, of files
    std::string_view fresh, update, dry_run, report;
    // migrate --force and --restore, which go with --update.
    std::string_view update_force, update_restore;
    std::string_view reload;       // --reload of a profile that reads a backup
    std::string_view open_report;  // --open: the report in the default browser
    std::string_view check;        // --check BASE of urls
    // rollback: the subcommand, its --dry-run and --force, and the line after
    // the rows it kept because NuvokCMS changed them.
    std::string_view rollback, rollback_dry_run, force, kept_hint;
    std::string_view yes;           // --yes: no question before --fresh empties the target
    std::string_view rollback_yes;  // rollback --yes: no question before it removes
    std::string_view help_flag, version_flag;
    std::string_view file_type, folder_type, address_type;  // the argument names in the help
    std::string_view no_files_table;                        // after "FILE: "
    std::string_view see_help;                              // after a usage error
    // The help's layout: the usage line's words, then the groups' titles.
    std::string_view usage, options, subcommand, required;
    std::string_view positionals_group, options_group, subcommands_group;
    // check: the subcommand and its options.
    std::string_view check_command, check_site, check_redirects, check_old_site, check_parallel, check_rate,
        check_timeout, check_slow, check_polite, check_search_page, check_tag_page, check_report;
    std::string_view number_type, seconds_type;
    Language language;
};

const Dede2nuvokTexts& dede2nuvok_texts(Language language);

// A usage error as the command-line parser words it, in `texts`' language
// (the parser's own words where no rule matches).
std::string usage_error_text(const Dede2nuvokTexts& texts, std::string_view parser_text);

}  // namespace dede::apps
