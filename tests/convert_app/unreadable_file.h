#pragma once
// Files that this process cannot read, also when the tests run as root: the
// file loses its permissions, and while an `Unprivileged` lives the thread's
// file-system identity is an ordinary user's, whom permissions bind (the
// kernel drops the file capabilities with it). Folders the code under test
// writes into must be open to that user (`open_to_everyone`).

#include <sys/fsuid.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace dede {

class Unprivileged {
public:
    Unprivileged() {
        if (::geteuid() == 0) ::setfsuid(kNobody);
    }
    ~Unprivileged() {
        if (::geteuid() == 0) ::setfsuid(0);
    }
    Unprivileged(const Unprivileged&) = delete;
    Unprivileged& operator=(const Unprivileged&) = delete;

private:
    static constexpr uid_t kNobody = 65534;
};

inline void make_unreadable(const std::string& path) {
    std::filesystem::permissions(path, std::filesystem::perms::none);
}

inline void open_to_everyone(const std::string& folder) {
    std::filesystem::permissions(folder, std::filesystem::perms::all);
}

}  // namespace dede
