#include "source_backup/private_server.h"

#include <fcntl.h>
#include <grp.h>
#include <mysql.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "source_backup/run_folder.h"

namespace dede::backup_source {

namespace fs = std::filesystem;

namespace {

// Where the server's programs are looked for: $DEDE2NUVOK_SERVER_PATH when
// set (a MariaDB installed elsewhere), else PATH and the sbin folders, which
// a normal user's PATH often lacks.
fs::path find_program(const std::string& name) {
    std::string search;
    if (const char* own = std::getenv("DEDE2NUVOK_SERVER_PATH")) {
        search = own;
    } else {
        const char* path = std::getenv("PATH");
        search = std::string(path ? path : "") + ":/usr/sbin:/usr/local/sbin";
    }
    std::stringstream folders(search);
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (folder.empty()) continue;
        const fs::path candidate = fs::path(folder) / name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

// Who the server runs as, and where it sees its folders: a cache below a
// folder its user may not enter (a root's private folder) is shown to it at
// `view`, in a mount namespace of its own, which ends with it.
struct Launch {
    std::optional<ServerUser> user;
    fs::path real;  // the folder that holds the data and the runs
    fs::path view;  // empty: seen where it is

    // `path` as the server sees it.
    std::string seen(const fs::path& path) const {
        if (view.empty()) return path.string();
        const fs::path inside = path.lexically_relative(real);
        if (inside.empty() || *inside.begin() == "..") return path.string();
        return (view / inside).string();
    }
};

// The deepest folder that holds both `a` and `b`.
fs::path common_folder(const fs::path& a, const fs::path& b) {
    fs::path common;
    auto one = a.begin(), other = b.begin();
    for (; one != a.end() && other != b.end() && *one == *other; ++one, ++other) common /= *one;
    return common;
}

// Starts a program whose output goes to `log`, as `launch.user` when given;
// its pid, or -1. The child is killed when this process ends.
pid_t spawn(const std::vector<std::string>& arguments, const fs::path& log, const Launch& launch) {
    const std::optional<ServerUser>& user = launch.user;
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0) return pid;
    if (!launch.view.empty() &&
        (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
         mount(launch.real.c_str(), launch.view.c_str(), nullptr, MS_BIND, nullptr) != 0))
        _exit(125);
    // The user changes here rather than in the server (--user): a change of
    // user clears the parent-death signal, which must come after it.
    if (user && (setgroups(1, &user->gid) != 0 || setgid(user->gid) != 0 || setuid(user->uid) != 0))
        _exit(126);
    // Set before exec, so the server never outlives dede2nuvok; the check
    // closes the gap of a parent that died before prctl ran.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out >= 0) {
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
    }
    const int none = open("/dev/null", O_RDONLY);
    if (none >= 0) dup2(none, STDIN_FILENO);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

int wait_for(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string file_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The last lines of a log, enough to say why a program failed.
std::string tail(const std::string& text, std::size_t lines = 8) {
    std::size_t start = text.size();
    while (lines-- > 0 && start > 0) {
        const std::size_t line_end = text.rfind('\n', start - 1);
        if (line_end == std::string::npos) return text;
        start = line_end;
    }
    return text.substr(start);
}

bool answers(const std::string& socket) {
    MYSQL* mysql = connect_private(socket, "root", "", 0);
    mysql_close(mysql);
    return mysql != nullptr;
}

std::string missing_message(const std::string& program) {
    return "找不到 " + program + "：请安装 " + kServerPackage + "（sudo apt install " + kServerPackage + "）";
}

}  // namespace

unsigned long PrivateServer::installed_version() {
    const fs::path server = find_program("mariadbd");
    int pipe_ends[2];
    if (server.empty() || pipe2(pipe_ends, O_CLOEXEC) != 0) return 0;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipe_ends[1], STDOUT_FILENO);
        execl(server.c_str(), server.c_str(), "--version", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipe_ends[1]);
    std::string text;
    char piece[256];
    for (ssize_t got; (got = read(pipe_ends[0], piece, sizeof piece)) > 0;)
        text.append(piece, static_cast<std::size_t>(got));
    close(pipe_ends[0]);
    if (pid > 0) wait_for(pid);
    // "mariadbd  Ver 10.11.6-MariaDB-0+deb12u1 for debian-linux-gnu"
    const std::size_t at = text.find("Ver ");
    unsigned long parts[3] = {0, 0, 0};
    if (at == std::string::npos ||
        std::sscanf(text.c_str() + at + 4, "%lu.%lu.%lu", &parts[0], &parts[1], &parts[2]) != 3)
        return 0;
    return parts[0] * 10000 + parts[1] * 100 + parts[2];
}

std::optional<PrivateServer> PrivateServer::start(const fs::path& data, const fs::path& runs,
                                                  std::string& error) {
    const fs::path server = find_program("mariadbd");
    if (server.empty()) {
        error = missing_message("mariadbd");
        return std::nullopt;
    }
    Launch launch{server_user(), common_folder(fs::absolute(data), fs::absolute(runs)), {}};
    const std::optional<ServerUser>& user = launch.user;
    std::error_code ec;
    fs::create_directories(data, ec);
    std::optional<RunFolder> run = RunFolder::make(runs, user, error);
    if (!run) return std::nullopt;
    const fs::path& run_folder = run->path();
    if (user) {
        give_to(data, *user, true);
        // The folders between the common one and the server's own are ours.
        for (const fs::path& end : {fs::absolute(data), fs::absolute(runs)})
            for (fs::path folder = end.parent_path(); folder.string().size() > launch.real.string().size();
                 folder = folder.parent_path())
                fs::permissions(folder, fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add,
                                ec);
        for (const fs::path& folder : {launch.real, fs::absolute(runs)})
            fs::permissions(folder, fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add,
                            ec);
        if (!closed_to(launch.real / "x", *user).empty()) {
            std::string view = (shared_temp_folder() / "dede2nuvok-view-XXXXXX").string();
            if (!mkdtemp(view.data())) {
                error = "无法建立临时目录 " + view;
                return std::nullopt;
            }
            launch.view = view;
            run->remove_also(launch.view);
        }
    }
    if (!fs::exists(data / "mysql")) {
        const fs::path install = find_program("mariadb-install-db");
        if (install.empty()) {
            error = missing_message("mariadb-install-db");
            return std::nullopt;
        }
        const std::vector<std::string> arguments = {install.string(),
                                                    "--no-defaults",
                                                    "--datadir=" + launch.seen(data),
                                                    "--tmpdir=" + launch.seen(run_folder / "tmp"),
                                                    "--auth-root-authentication-method=normal",
                                                    "--skip-test-db"};
        const pid_t pid = spawn(arguments, run_folder / "install.log", launch);
        if (pid < 0 || wait_for(pid) != 0) {
            error = "无法建立MariaDB数据目录 " + data.string() + "：" +
                    tail(file_text(run_folder / "install.log"));
            return std::nullopt;
        }
    }
    const std::vector<std::string> arguments = {
        server.string(), "--no-defaults", "--datadir=" + launch.seen(data),
        "--tmpdir=" + launch.seen(run_folder / "tmp"), "--socket=" + launch.seen(run->socket()),
        "--skip-networking", "--pid-file=" + launch.seen(run_folder / "mariadbd.pid"),
        "--log-error=" + launch.seen(run_folder / "error.log"), "--skip-name-resolve",
        // A backup is anyone's text: the server reads and writes no file
        // outside its data (an empty folder for SELECT ... INTO OUTFILE and
        // LOAD_FILE, no LOAD DATA LOCAL, no table elsewhere by a link) and
        // loads no plugin (no FEDERATED or CONNECT table reaching out).
        "--secure-file-priv=" + launch.seen(run_folder / "files"), "--local-infile=0",
        "--skip-symbolic-links", "--plugin-dir=" + launch.seen(run_folder / "plugins"),
        // A dump's single statement may be large; the load is bound by the
        // server, so durability on every commit buys nothing here.
        "--max-allowed-packet=1G", "--innodb-flush-log-at-trx-commit=0", "--innodb-doublewrite=0",
        "--skip-log-bin"};
    const pid_t pid = spawn(arguments, run_folder / "stdout.log", launch);
    if (pid < 0) {
        error = "无法启动 " + server.string();
        return std::nullopt;
    }
    const std::string socket = run->socket().string();
    PrivateServer started(pid, std::make_shared<RunFolder>(std::move(*run)), data, socket);
    // A loaded machine can take a while; give up when the server died or two
    // minutes have passed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!answers(started.socket_)) {
        int status = 0;
        const bool ended = waitpid(pid, &status, WNOHANG) == pid;
        if (ended || std::chrono::steady_clock::now() > deadline) {
            if (ended) started.pid_ = 0;
            error = "MariaDB服务器没有启动：" + started.error_log();
            return std::nullopt;  // `started` stops what is left
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return started;
}

PrivateServer::PrivateServer(PrivateServer&& other) noexcept
    : pid_(std::exchange(other.pid_, 0)),
      run_(std::move(other.run_)),
      data_(std::move(other.data_)),
      socket_(std::move(other.socket_)) {}

PrivateServer::~PrivateServer() { stop(); }

fs::path PrivateServer::error_log_path() const { return run_ ? run_->path() / "error.log" : fs::path(); }

std::string PrivateServer::error_log() const { return tail(file_text(error_log_path())); }

void PrivateServer::kill_now() const {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
}

void PrivateServer::stop() {
    if (pid_ > 0) {
        // SIGTERM is the server's clean shutdown; a server that does not end
        // within a minute is ended anyway.
        ::kill(pid_, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        pid_ = 0;
    }
    if (run_) run_->remove();
}

}  // namespace dede::backup_source
