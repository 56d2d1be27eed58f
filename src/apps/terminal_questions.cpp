/*
 * Asks at the terminal for what a run still needs: passwords that are not set and a yes before
 * data is removed. Prompts go to stderr, which keeps stdout for a command's results, and replies
 * come from stdin through read_line. The confirm functions first count what would be removed and
 * ask only when there is something, so a true result can also mean that no question was needed.
 * Callers check on_terminal beforehand, because these functions do not.
 */
#include "apps/terminal_questions.h"

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include "common/platform.h"
#include "common/text.h"
#include "site_profile/profile_keys.h"
#include "site_profile/profile_places.h"
#include "site_run/rollback.h"
#include "site_run/site_run.h"

namespace dede::apps {
namespace {

using site_profile::MysqlLogin;

// The questions speak Chinese whatever the locale, as the run they belong to does.
constexpr std::string_view kPasswordBefore = "请输入";
constexpr std::string_view kPasswordAfter = "的密码（输入时不显示）：";
constexpr std::string_view kSourceDatabase = "织梦数据库 ";
constexpr std::string_view kTargetDatabase = "NUVOKCMS数据库 ";
constexpr std::string_view kGoOn = " [y/N] ";

std::optional<std::string> read_line() {
    std::string line;
    // End of input gives nullopt and a blank line an empty string, so callers can tell no reply
    // from an empty one.
    if (!std::getline(std::cin, line)) return std::nullopt;
    const auto first = line.find_first_not_of(" \t\r");
    const auto last = line.find_last_not_of(" \t\r");
    return first == std::string::npos ? std::string() : line.substr(first, last - first + 1);
}

void ask_password(MysqlLogin& login, std::string_view variable, std::string_view database) {
    // A variable that is set wins over the question, even when its value is empty. The name is
    // copied into a string because getenv needs a terminated one, which a string_view does not
    // promise.
    if (!login.password.empty() || std::getenv(std::string(variable).c_str())) return;
    std::optional<std::string> password;
    {
        // Echo goes off before the prompt shows: a reply typed as soon as it shows is neither echoed nor
        // lost.
        const platform::HiddenInput quiet;
        std::cerr << kPasswordBefore << database << login.user << "@" << login.host << ":" << login.port
                  << kPasswordAfter << std::flush;
        password = read_line();
    }
    // The reader's Enter was not echoed, so the line is ended here, after the block has put the
    // echo back.
    std::cerr << "\n";
    if (password) login.password = std::move(*password);
}

}  // namespace

// stdout is not tested: a command whose output goes to a file can still ask, since questions use
// the other two.
bool on_terminal() { return platform::is_terminal(stdin) && platform::is_terminal(stderr); }

void ask_missing_passwords(site_profile::SiteProfile& profile) {
    // A source read from a backup needs no login, and only a MySQL target has a password to ask
    // for.
    if (profile.source.backup.empty())
        ask_password(profile.source.login, site_profile::kSourcePasswordVariable, kSourceDatabase);
    if (profile.target.kind == site_profile::TargetKind::mysql)
        ask_password(profile.target.login, site_profile::kTargetPasswordVariable, kTargetDatabase);
}

bool confirmed(std::string_view question) {
    std::cerr << question << kGoOn << std::flush;
    const std::optional<std::string> answer = read_line();
    // Only a clear yes counts. "YES" is lowered to "yes" and accepted, while an empty reply, end
    // of input or another word means no, as the capital N in the prompt says.
    const std::string word = answer ? ascii_lower(*answer) : std::string();
    return word == "y" || word == "yes" || word == "是";
}

bool confirm_fresh_start(const site_profile::SiteProfile& profile) {
    std::string error;
    const auto rows = site_migration::rows_a_fresh_start_removes(profile.target, error);
    // With no categories and no items there is nothing to lose, so an empty target is not asked
    // about.
    if (!rows || (rows->categories == 0 && rows->items == 0)) return true;
    if (confirmed("--fresh 将清空 " + site_profile::target_place(profile.target) + "：删除分类 " +
                  std::to_string(rows->categories) + " 个，内容 " + std::to_string(rows->items) +
                  " 条。确定吗？"))
        return true;
    std::cerr << "已取消：没有清空，也没有迁移。\n";
    return false;
}

bool confirm_rollback(const site_profile::SiteProfile& profile) {
    std::string error;
    const auto counts = site_migration::map_counts(profile, error);
    // Nothing to remove, or a target the rollback itself tells about.
    if (!counts || counts->empty()) return true;
    // The counts are put into the question, so the reader sees what would go before agreeing.
    if (confirmed(site_migration::rollback_question(*counts))) return true;
    std::cerr << "已取消：没有删除任何数据。\n";
    return false;
}

}  // namespace dede::apps
