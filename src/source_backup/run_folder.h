#pragma once
// Where a private server keeps its socket, logs and temporary files while it
// runs: a folder of its own under the cache, which the server's end removes
// and, after a run that was killed, the next start. When dede2nuvok runs as
// root, the server runs as an unprivileged user instead, and its folders
// belong to that user.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace dede::backup_source {

// The user a server started by root runs as: the package's system user
// "dede2nuvok" where one exists, else "nobody".
struct ServerUser {
    std::string name;
    uid_t uid = 0;
    gid_t gid = 0;
};

// Nothing when dede2nuvok does not run as root: the server runs as its user.
std::optional<ServerUser> server_user();

// Gives `path` (and, with `whole`, all below it) to `user`.
void give_to(const std::filesystem::path& path, const ServerUser& user, bool whole);

// The first folder on the way to `path` that `user` may not pass; empty
// when it may reach it.
std::filesystem::path closed_to(const std::filesystem::path& path, const ServerUser& user);

// Where the short folders of a run go (a long socket's, a cache's view):
// /tmp, which every user may enter, unlike a $TMPDIR of one's own.
std::filesystem::path shared_temp_folder();

class RunFolder {
public:
    // A new folder under `runs`, after removing the ones whose run ended
    // without it. Nothing, with `error` set, when it cannot be made.
    [[nodiscard]] static std::optional<RunFolder> make(const std::filesystem::path& runs,
                                                       const std::optional<ServerUser>& user,
                                                       std::string& error);

    RunFolder(RunFolder&& other) noexcept;
    RunFolder& operator=(RunFolder&&) = delete;
    ~RunFolder();

    const std::filesystem::path& path() const { return path_; }
    // The socket's path stays under the length a socket may have: in a
    // short temporary folder when the cache's path is long.
    std::filesystem::path socket() const;
    // A folder of the system's temporary folder ("dede2nuvok-…") that goes
    // with this one, also after a kill.
    void remove_also(const std::filesystem::path& folder);
    void remove();

private:
    RunFolder(std::filesystem::path path, int lock) : path_(std::move(path)), lock_(lock) {}

    std::filesystem::path path_;
    std::filesystem::path socket_folder_;  // when not `path_`
    std::vector<std::filesystem::path> also_;
    int lock_ = -1;  // held while the run lasts
};

}  // namespace dede::backup_source
