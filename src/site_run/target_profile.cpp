#include "site_run/target_profile.h"

#include "mysql_target/site_writer.h"
#include "site_run/run_steps.h"
#include "sqlite_target/site_writer.h"

namespace dede::site_migration {

namespace {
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

std::unique_ptr<TargetWriter> open_target(const SiteProfile& profile, ExecutionLog& log,
                                          std::string& refusal) {
    refusal = profile_refusal(profile);
    if (!refusal.empty()) return nullptr;
    std::unique_ptr<TargetWriter> target = make_target_writer(profile.target, log);
    if (target->open()) return target;
    refusal = target->error();
    return nullptr;
}

}  // namespace dede::site_migration
