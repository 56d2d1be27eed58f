#include "site_run/backup_serving.h"

#include <set>
#include <string_view>

#include "common/text.h"
#include "site_run/target_profile.h"
#include "source/source_connection.h"

using namespace dede::site_profile;

namespace dede::site_migration {

namespace {

// The prefixes under which the loaded backup holds DedeCMS's category and
// archive tables; nothing when the server could not be asked.
std::optional<std::set<std::string>> dedecms_prefixes(const SourceProfile& source) {
    auto connection = SourceConnection::open(source_settings(source));
    if (!connection || !connection->run_query("SHOW TABLES")) return std::nullopt;
    auto result = connection->store_result();
    if (!result) return std::nullopt;
    std::set<std::string> categories, archives;
    for (bool row = result->first_row(); row; row = result->next_row()) {
        const std::string_view table = result->field_at(0);
        // "dede_arctype" puts "dede_" among the categories and "dede_archives" puts it among the
        // archives. A prefix counts only when it is in both sets, so one table that happens to end
        // in either word is not enough.
        for (auto [suffix, into] : {std::pair{std::string_view("arctype"), &categories},
                                    std::pair{std::string_view("archives"), &archives}}) {
            if (table.ends_with(suffix)) into->emplace(table.substr(0, table.size() - suffix.size()));
        }
    }
    std::set<std::string> both;
    for (const std::string& prefix : categories)
        if (archives.contains(prefix)) both.insert(prefix);
    return both;
}

// The profile's prefix as the backup spells it: a backup made on Windows
// folds table names to lower case, so a prefix matches in any case where its
// own spelling is not there. Otherwise the message names every prefix that
// does hold DedeCMS's tables.
std::optional<backup_source::BackupFailure> check_prefix(SourceProfile& source) {
    const auto prefixes = dedecms_prefixes(source);
    if (!prefixes)
        return backup_source::BackupFailure{backup_source::BackupProblem::broken,
                                            "无法读取载入的备份（数据库 " + source.login.database + "）"};
    if (prefixes->contains(source.prefix)) return std::nullopt;
    for (const std::string& prefix : *prefixes)
        if (ascii_lower(prefix) == ascii_lower(source.prefix)) {
            source.prefix = prefix;
            return std::nullopt;
        }
    std::vector<std::string> others(prefixes->begin(), prefixes->end());
    std::string message = no_prefix_message(source);
    if (!others.empty())
        message += "；" + other_prefixes_text(others) + " 下有（在配置的 [source] 中写 prefix = \"" +
                   others.front() + "\"" + (others.size() > 1 ? "，或其中另一个" : "") + "）";
    return backup_source::BackupFailure{backup_source::BackupProblem::unusable, message, std::move(others)};
}

}  // namespace

std::string other_prefixes_text(const std::vector<std::string>& prefixes) {
    std::string text = "表前缀 ";
    for (std::size_t k = 0; k < prefixes.size(); ++k) text += (k ? "、" : "") + prefixes[k];
    return text;
}

std::string no_prefix_message(const SourceProfile& source) {
    return source.backup.string() + "：备份中没有表前缀为 " + source.prefix + " 的织梦数据表";
}

std::variant<std::optional<backup_source::BackupSource>, backup_source::BackupFailure> serve_backup(
    SiteProfile& profile, const backup_source::BackupOptions& options,
    const backup_source::LoadProgressCallback& progress, const std::atomic<bool>& stop) {
    if (profile.source.backup.empty()) return std::optional<backup_source::BackupSource>();
    backup_source::BackupOptions backup_options = options;
    backup_options.allow_incomplete = profile.source.allow_incomplete;
    backup_options.charset = profile.source.charset;
    auto opened = backup_source::open_backup_source(profile.source.backup, profile.source.login.database,
                                                    backup_options, progress, stop);
    if (auto* failure = std::get_if<backup_source::BackupFailure>(&opened)) return std::move(*failure);
    auto& source = std::get<backup_source::BackupSource>(opened);
    // Every value of the login set: the client library would fill an empty
    // one from the environment (MYSQL_PWD, MYSQL_HOST ...).
    MysqlLogin& login = profile.source.login;
    login.host = "localhost";
    login.port = 0;
    login.user = source.reader().user;
    login.password = source.reader().password;
    profile.source.socket = source.socket();
    profile.source.backup_gaps = source.gaps();
    if (auto failure = check_prefix(profile.source)) return std::move(*failure);
    return std::optional<backup_source::BackupSource>(std::move(source));
}

}  // namespace dede::site_migration
