#include "site_run/target_profile.h"

#include "mysql_target/site_writer.h"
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
    return settings;
}

SourceSettings mysql_target_settings(const TargetProfile& target) { return login_settings(target.login); }

std::unique_ptr<TargetWriter> make_target_writer(const TargetProfile& target, ExecutionLog& log) {
    if (target.kind == TargetKind::sqlite)
        return std::make_unique<sqlite_target::SiteWriter>(target.file, log);
    return std::make_unique<mysql_target::SiteWriter>(mysql_target_settings(target), log);
}

}  // namespace dede::site_migration
