#include "site_profile/profile_places.h"

namespace dede::site_profile {
namespace {
std::string login_place(const MysqlLogin& login) {
    return login.host + ":" + std::to_string(login.port) + "/" + login.database;
}
}  // namespace

std::string source_place(const SourceProfile& source) {
    return source.backup.empty() ? login_place(source.login) : source.backup.string();
}

std::string target_place(const TargetProfile& target) {
    return target.kind == TargetKind::sqlite ? target.file.string() : login_place(target.login);
}

}  // namespace dede::site_profile
