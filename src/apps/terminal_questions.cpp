#include "apps/terminal_questions.h"

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include "common/platform.h"
#include "common/text.h"
#include "site_profile/profile_keys.h"
#include "site_profile/profile_places.h"
#include "site_run/site_run.h"

namespace dede {
namespace {

using site_migration::MysqlLogin;

std::optional<std::string> read_line() {
    std::string line;
    if (!std::getline(std::cin, line)) return std::nullopt;
    const auto first = line.find_first_not_of(" \t\r");
    const auto last = line.find_last_not_of(" \t\r");
    return first == std::string::npos ? std::string() : line.substr(first, last - first + 1);
}

void ask_password(MysqlLogin& login, std::string_view variable, std::string_view database,
                  const Dede2nuvokTexts& texts) {
    if (!login.password.empty() || std::getenv(std::string(variable).c_str())) return;
    std::optional<std::string> password;
    {
        // Echo goes off before the prompt shows: a reply typed as soon as it shows is neither echoed nor
        // lost.
        const platform::HiddenInput quiet;
        std::cerr << texts.password_before << database << login.user << "@" << login.host << ":" << login.port
                  << texts.password_after << std::flush;
        password = read_line();
    }
    std::cerr << "\n";
    if (password) login.password = std::move(*password);
}

}  // namespace

bool on_terminal() { return platform::is_terminal(stdin) && platform::is_terminal(stderr); }

void ask_missing_passwords(site_migration::SiteProfile& profile, const Dede2nuvokTexts& texts) {
    if (profile.source.backup.empty())
        ask_password(profile.source.login, site_migration::kSourcePasswordVariable, texts.source_database,
                     texts);
    if (profile.target.kind == site_migration::TargetKind::mysql)
        ask_password(profile.target.login, site_migration::kTargetPasswordVariable, texts.target_database,
                     texts);
}

bool confirm_fresh_start(const site_migration::SiteProfile& profile, const Dede2nuvokTexts& texts) {
    std::string error;
    const auto rows = site_migration::rows_a_fresh_start_removes(profile.target, error);
    if (!rows || (rows->categories == 0 && rows->items == 0)) return true;
    std::cerr << texts.fresh_empties << site_migration::target_place(profile.target) << texts.fresh_categories
              << rows->categories << texts.fresh_items << rows->items << texts.fresh_go_on << std::flush;
    const std::optional<std::string> answer = read_line();
    const std::string word = answer ? ascii_lower(*answer) : std::string();
    if (word == "y" || word == "yes" || word == "是") return true;
    std::cerr << texts.fresh_declined << "\n";
    return false;
}

}  // namespace dede
