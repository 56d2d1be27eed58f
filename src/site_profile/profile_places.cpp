/*
 * Describes a profile's source and target as short text: a login as host:port/database, a backup
 * or SQLite file as its path.
 */
#include "site_profile/profile_places.h"

#include <filesystem>

namespace dede::site_profile {
namespace {
std::string login_place(const MysqlLogin& login) {
    return login.host + ":" + std::to_string(login.port) + "/" + login.database;
}
}  // namespace

std::string source_place(const SourceProfile& source) {
    return source.backup.empty() ? login_place(source.login) : source.backup.string();
}

// The backup path is made absolute and normalised so that "./a.sql" and "a.sql" give one name; a
// relative path therefore depends on the working directory.
std::string site_name(const SourceProfile& source) {
    if (!source.site.empty()) return source.site;
    const std::string place =
        source.backup.empty()
            ? login_place(source.login)
            : "备份 " + std::filesystem::absolute(source.backup).lexically_normal().string();
    return place + "，表前缀 " + source.prefix;
}

std::string target_place(const TargetProfile& target) {
    return target.kind == TargetKind::sqlite ? target.file.string() : login_place(target.login);
}

}  // namespace dede::site_profile
