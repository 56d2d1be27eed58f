#pragma once
// A MariaDB server of one test's own, for tests that stop, freeze or kill
// their server: the shared server of the test run is never touched. When the
// object goes, also on a failed assertion, the server is resumed, stopped and
// its folder removed. Needs SCRIPTS_DIR (the project's scripts folder).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace dede::testing {

class PrivateServer {
public:
    // Same account and password as the shared server, on a free port.
    PrivateServer() {
        // Another program may take the free port before the server binds it:
        // then the next free port is tried.
        for (int attempt = 0; attempt < 3; ++attempt) {
            port_ = run_for_output(SCRIPTS_DIR "/free-port");
            dir_ = (std::filesystem::temp_directory_path() / ("dede_private_mariadb_" + port_)).string();
            if (start()) return;
        }
        throw std::runtime_error("the private MariaDB did not start");
    }
    ~PrivateServer() { stop(); }
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    const std::string& port() const { return port_; }

    // The server keeps its connections but answers nothing until resumed.
    // Returns once every thread of it has stopped: a stop signal is only
    // taken when one of its threads next runs, and until then the others
    // still answer. False when it did not stop.
    bool freeze() {
        send_signal(SIGSTOP);
        for (int i = 0; i < 6000; ++i) {
            if (all_threads_stopped()) return true;
            usleep(10'000);
        }
        return false;
    }
    void resume() { send_signal(SIGCONT); }
    // Ends the server at once, as a crash would; its clients see their
    // connections drop.
    void kill_now() {
        send_signal(SIGKILL);
        for (int i = 0; i < 100 && accepts_connections(); ++i) usleep(100'000);
    }
    // Starts an empty server again on the same port after stop(); false when
    // it did not start.
    bool start() {
        const char* password = std::getenv("DEDE_TEST_MYSQL_PASSWORD");
        if (!password) throw std::runtime_error("DEDE_TEST_MYSQL_PASSWORD is not set");
        const std::string command =
            script() + " start " + dir_ + " " + port_ + " " + password + " >/dev/null";
        if (std::system(command.c_str()) == 0) {
            std::ifstream pid_file(dir_ + "/mariadbd.pid");
            pid_file >> pid_;
        }
        if (pid_ <= 0) stop();  // removes the folder of the failed start
        return pid_ > 0;
    }
    // Stops the server and removes its folder; safe to call more than once.
    void stop() {
        resume();
        std::system((script() + " stop " + dir_ + " >/dev/null 2>&1").c_str());
        std::filesystem::remove_all(dir_);
        pid_ = 0;
    }

private:
    // Only ever to the server: a pid of 0 or -1 would reach this very process
    // group, or every process.
    void send_signal(int number) {
        if (pid_ > 1) ::kill(pid_, number);
    }
    bool all_threads_stopped() const {
        if (pid_ <= 1) return false;
        std::error_code error;
        bool any = false;
        for (const auto& task :
             std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/task", error)) {
            std::ifstream stat_file(task.path() / "stat");
            const std::string stat((std::istreambuf_iterator<char>(stat_file)),
                                   std::istreambuf_iterator<char>());
            // "tid (name) S ...": the name may hold blanks and parentheses.
            const std::size_t name_end = stat.rfind(')');
            if (name_end == std::string::npos || name_end + 2 >= stat.size()) continue;  // the thread ended
            if (stat[name_end + 2] != 'T' && stat[name_end + 2] != 't') return false;
            any = true;
        }
        return !error && any;
    }
    bool accepts_connections() const {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(std::stoi(port_)));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(fd);
        return connected;
    }
    static std::string script() { return SCRIPTS_DIR "/mariadb-server"; }
    static std::string run_for_output(const std::string& command) {
        FILE* pipe = popen(command.c_str(), "r");
        char buffer[64] = {};
        const bool read = pipe && std::fgets(buffer, sizeof buffer, pipe);
        if (pipe) pclose(pipe);
        if (!read) throw std::runtime_error(command + " gave nothing");
        std::string text(buffer);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        return text;
    }

    std::string port_;
    std::string dir_;
    pid_t pid_ = 0;
};

}  // namespace dede::testing
