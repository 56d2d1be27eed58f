#pragma once
// A MariaDB server of dede2nuvok's own over a data folder: a Unix socket
// only, no network, root without a password, no file, plugin or other
// server within its reach, and never root itself. It ends with this object,
// and also when dede2nuvok itself ends in any way (kill -9 included): the
// kernel kills the server when the process that started it is gone.

#include <mysql.h>
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace dede::backup_source {

class RunFolder;  // run_folder.h, of the servers dede2nuvok starts itself

class PrivateServer {
public:
    // Creates the system tables when `data` has none, then starts the
    // server, its socket and logs in a folder under `runs`, and waits until
    // it answers. Nothing, with `error` set, when it cannot (mariadbd
    // missing, a data folder it refuses ...).
    [[nodiscard]] static std::optional<PrivateServer> start(const std::filesystem::path& data,
                                                            const std::filesystem::path& runs,
                                                            std::string& error);

    // The version of the mariadbd that start() runs, as 101106 (10.11.6);
    // 0 when unknown.
    static unsigned long installed_version();

    PrivateServer(PrivateServer&& other) noexcept;
    PrivateServer& operator=(PrivateServer&&) = delete;
    ~PrivateServer();

    const std::string& socket() const { return socket_; }
    pid_t pid() const { return pid_; }
    // The server's own words, from its error log, about why it failed.
    std::string error_log() const;
    std::filesystem::path error_log_path() const;
    // Ends the server at once, from any thread (a load that waits on a
    // full disk); stop() still waits for it.
    void kill_now() const;
    // Shuts the server down cleanly and waits for it; also done on destruction.
    void stop();

private:
    PrivateServer(pid_t pid, std::shared_ptr<RunFolder> run, std::filesystem::path data, std::string socket)
        : pid_(pid), run_(std::move(run)), data_(std::move(data)), socket_(std::move(socket)) {}

    pid_t pid_ = 0;
    std::shared_ptr<RunFolder> run_;  // socket and temporary files, removed at the end
    std::filesystem::path data_;
    std::string socket_;
};

// A connection to the server at `socket` as `user`; nullptr when refused.
// The client's environment and option files play no part.
[[nodiscard]] MYSQL* connect_private(const std::string& socket, const std::string& user,
                                     const std::string& password, unsigned long flags);

// The package that holds mariadbd on Debian.
inline constexpr const char* kServerPackage = "mariadb-server-core";

}  // namespace dede::backup_source
