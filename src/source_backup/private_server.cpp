#include "source_backup/private_server.h"

#include <fcntl.h>
#include <mysql.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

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

// Starts a program whose output goes to `log`; its pid, or -1. The child is
// killed when this process ends.
pid_t spawn(const std::vector<std::string>& arguments, const fs::path& log) {
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0) return pid;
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

std::vector<std::string> root_user() {
    if (geteuid() == 0) return {"--user=root"};
    return {};
}

bool answers(const std::string& socket) {
    MYSQL* mysql = mysql_init(nullptr);
    if (!mysql) return false;
    const unsigned timeout = 2;
    mysql_optionsv(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    const bool ok = mysql_real_connect(mysql, nullptr, "root", nullptr, nullptr, 0, socket.c_str(), 0);
    mysql_close(mysql);
    return ok;
}

std::string missing_message(const std::string& program) {
    return "找不到 " + program + "：请安装 " + kServerPackage + "（sudo apt install " + kServerPackage + "）";
}

}  // namespace

std::optional<PrivateServer> PrivateServer::start(const fs::path& data, std::string& error) {
    const fs::path server = find_program("mariadbd");
    if (server.empty()) {
        error = missing_message("mariadbd");
        return std::nullopt;
    }
    // The socket's path must stay short (about 100 bytes), which a cache
    // folder may not be: it lives in a temporary folder of its own.
    std::string pattern = (fs::temp_directory_path() / "dede2nuvok-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        error = "无法建立临时目录 " + pattern;
        return std::nullopt;
    }
    const fs::path run_folder = pattern;
    std::error_code ec;
    fs::create_directories(run_folder / "tmp", ec);
    fs::create_directories(data, ec);
    if (!fs::exists(data / "mysql")) {
        const fs::path install = find_program("mariadb-install-db");
        if (install.empty()) {
            fs::remove_all(run_folder, ec);
            error = missing_message("mariadb-install-db");
            return std::nullopt;
        }
        std::vector<std::string> arguments = {install.string(), "--no-defaults"};
        for (const std::string& user : root_user()) arguments.push_back(user);
        for (std::string argument :
             {"--datadir=" + data.string(), "--tmpdir=" + (run_folder / "tmp").string(),
              std::string("--auth-root-authentication-method=normal"), std::string("--skip-test-db")})
            arguments.push_back(std::move(argument));
        const pid_t pid = spawn(arguments, run_folder / "install.log");
        if (pid < 0 || wait_for(pid) != 0) {
            error = "无法建立MariaDB数据目录 " + data.string() + "：" +
                    tail(file_text(run_folder / "install.log"));
            fs::remove_all(run_folder, ec);
            return std::nullopt;
        }
    }
    std::vector<std::string> arguments = {server.string(), "--no-defaults"};
    for (const std::string& user : root_user()) arguments.push_back(user);
    for (std::string argument :
         {"--datadir=" + data.string(), "--tmpdir=" + (run_folder / "tmp").string(),
          "--socket=" + (run_folder / "mariadbd.sock").string(), std::string("--skip-networking"),
          "--pid-file=" + (run_folder / "mariadbd.pid").string(),
          "--log-error=" + (run_folder / "error.log").string(), std::string("--skip-name-resolve"),
          // A dump's single statement may be large; the load is bound by the
          // server, so durability on every commit buys nothing here.
          std::string("--max-allowed-packet=1G"), std::string("--innodb-flush-log-at-trx-commit=0"),
          std::string("--innodb-doublewrite=0"), std::string("--skip-log-bin")})
        arguments.push_back(std::move(argument));
    const pid_t pid = spawn(arguments, run_folder / "stdout.log");
    if (pid < 0) {
        error = "无法启动 " + server.string();
        fs::remove_all(run_folder, ec);
        return std::nullopt;
    }
    PrivateServer started(pid, run_folder, data);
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
      run_folder_(std::exchange(other.run_folder_, {})),
      data_(std::move(other.data_)),
      socket_(std::move(other.socket_)) {}

PrivateServer::~PrivateServer() { stop(); }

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
    if (!run_folder_.empty()) {
        std::error_code ec;
        fs::remove_all(run_folder_, ec);
        run_folder_.clear();
    }
}

}  // namespace dede::backup_source
