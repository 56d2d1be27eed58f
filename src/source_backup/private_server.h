#pragma once
// A MariaDB server of dede2nuvok's own over a data folder: a Unix socket
// only, no network, root without a password. It ends with this object, and
// also when dede2nuvok itself ends in any way (kill -9 included): the kernel
// kills the server when the process that started it is gone.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace dede::backup_source {

class PrivateServer {
public:
    // Creates the system tables when `data` has none, then starts the
    // server and waits until it answers. Nothing, with `error` set, when it
    // cannot (mariadbd missing, a data folder it refuses ...).
    [[nodiscard]] static std::optional<PrivateServer> start(const std::filesystem::path& data,
                                                            std::string& error);

    PrivateServer(PrivateServer&& other) noexcept;
    PrivateServer& operator=(PrivateServer&&) = delete;
    ~PrivateServer();

    const std::string& socket() const { return socket_; }
    pid_t pid() const { return pid_; }
    // The server's own words, from its error log, about why it failed.
    std::string error_log() const;
    std::filesystem::path error_log_path() const { return run_folder_ / "error.log"; }
    // Ends the server at once, from any thread (a load that waits on a
    // full disk); stop() still waits for it.
    void kill_now() const;
    // Shuts the server down cleanly and waits for it; also done on destruction.
    void stop();

private:
    PrivateServer(pid_t pid, std::filesystem::path run_folder, std::filesystem::path data)
        : pid_(pid),
          run_folder_(std::move(run_folder)),
          data_(std::move(data)),
          socket_((run_folder_ / "mariadbd.sock").string()) {}

    pid_t pid_ = 0;
    std::filesystem::path run_folder_;  // socket and temporary files, removed at the end
    std::filesystem::path data_;
    std::string socket_;
};

// The package that holds mariadbd on Debian.
inline constexpr const char* kServerPackage = "mariadb-server-core";

}  // namespace dede::backup_source
