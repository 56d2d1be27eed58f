// On Windows, dede2nuvok starts no MariaDB server of its own: Debian has
// none built for Windows to ship beside it. A backup is read through a
// MariaDB the user installs, into which the backup is loaded, as a live
// DedeCMS database.
#include <utility>

#include "source_backup/private_server.h"

namespace dede::backup_source {

std::optional<PrivateServer> PrivateServer::start(const std::filesystem::path&, const std::filesystem::path&,
                                                  std::string& error) {
    error =
        "在 Windows 上，dede2nuvok 不能自己启动 MariaDB 来读取 DedeCMS 的备份。请从 "
        "https://mariadb.org/download/ 下载并安装 MariaDB Server，把备份导入其中，然后在方案的 [source] "
        "中去掉 backup，填写该数据库的 host、port、user 和 database";
    return std::nullopt;
}

unsigned long PrivateServer::installed_version() { return 0; }

PrivateServer::PrivateServer(PrivateServer&& other) noexcept
    : pid_(std::exchange(other.pid_, 0)),
      run_(std::move(other.run_)),
      data_(std::move(other.data_)),
      socket_(std::move(other.socket_)) {}

PrivateServer::~PrivateServer() = default;

std::filesystem::path PrivateServer::error_log_path() const { return {}; }

std::string PrivateServer::error_log() const { return {}; }

void PrivateServer::kill_now() const {}

void PrivateServer::stop() {}

}  // namespace dede::backup_source
