#pragma once
// dede2nuvok run as a program: its exit status and what it prints.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "site_run/site_fixture.h"

namespace dede::testing {

struct Outcome {
    // Stays -1 when there is no exit code to give: the pipe could not be made, or a signal ended
    // the process.
    int status = -1;
    std::string out;
    std::string err;
};

// `program` (a command line's start: a program, or wine and a program)
// with `arguments`, its output kept in `folder`.
inline Outcome run_program(const RunFolder& folder, const std::string& program, const std::string& arguments,
                           const std::string& environment = "") {
    const std::string out = (folder.path() / "out.txt").string(), err = (folder.path() / "err.txt").string();
    const int status =
        std::system((environment + " " + program + " " + arguments + " >" + out + " 2>" + err).c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_text(out), read_text(err)};
}

inline Outcome dede2nuvok(const RunFolder& folder, const std::string& arguments,
                          const std::string& environment = "") {
    return run_program(folder, DEDE2NUVOK, arguments, environment);
}

inline std::string write_profile(const RunFolder& folder, const std::string& name, const std::string& text) {
    const auto path = folder.path() / name;
    // The unnamed stream closes at the end of this statement, so the text is in the file before
    // the path is handed out.
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

// Runs dede2nuvok (or `program`, as run_program takes it) with its output
// on a pipe; `meanwhile` runs once a line that `wait_for` names has come
// (at once when it is empty).
inline Outcome run_until(const std::string& arguments, const std::string& wait_for,
                         const std::function<void(pid_t)>& meanwhile,
                         const std::string& program = DEDE2NUVOK) {
    int out[2];
    if (pipe(out) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(out[1], STDERR_FILENO);
        close(out[0]);
        execl("/bin/sh", "sh", "-c", ("exec " + program + " " + arguments).c_str(), nullptr);
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[4096];
    bool sent = false;
    if (wait_for.empty()) {
        meanwhile(child);
        sent = true;
    }
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(n));
        if (!sent && text.find(wait_for) != std::string::npos) {
            meanwhile(child);
            sent = true;
        }
    }
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(sent) << text;
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text, ""};
}

// The sample site's target and custom model, after its [source] table.
inline std::string sample_profile_rest(const std::string& target_file) {
    return "\n[target]\nkind = \"sqlite\"\nfile = \"" + target_file +
           "\"\n\n[[custom_model]]\ntable = \"dede_addoncase\"\nchannel = 17\ncategories = [9]\n"
           "fields = [{ field = \"story\", target = \"body\", position = 3 }, "
           "{ field = \"gallery\", target = \"pics\", position = 6 }]\n";
}

// The sample site's profile, with the password left to the environment.
inline std::string sample_profile_text(const DedeSite& site, const std::string& target_file,
                                       const std::string& host = "", const std::string& port = "") {
    return "[source]\nhost = \"" + (host.empty() ? test_env("DEDE_TEST_MYSQL_HOST") : host) +
           "\"\nport = " + (port.empty() ? site.port() : port) + "\nuser = \"" +
           test_env("DEDE_TEST_MYSQL_USER") + "\"\ndatabase = \"" + site.name() + "\"\n" +
           sample_profile_rest(target_file);
}

inline std::string password_variable() {
    return "DEDE2NUVOK_SOURCE_PASSWORD=" + test_env("DEDE_TEST_MYSQL_PASSWORD");
}

}  // namespace dede::testing
