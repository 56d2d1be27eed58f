// dede2nuvok at a terminal: it asks for a password the profile and the
// environment leave out, without echo, and asks before --fresh empties a
// filled target, unless --yes; without a terminal it asks nothing.

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <utility>
#include <vector>

#include "program_run.h"
#include "site_run/site_fixture.h"

namespace dede::testing {
namespace {

// dede2nuvok on a pseudo-terminal: each time the screen shows the text of
// a reply's first half, the second half is typed. Gives the exit status and
// the screen.
Outcome at_terminal(const std::string& arguments, const std::string& environment,
                    std::vector<std::pair<std::string, std::string>> replies) {
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        const std::string command = "exec env -u DEDE2NUVOK_SOURCE_PASSWORD LC_ALL=C.UTF-8 " + environment +
                                    " " + DEDE2NUVOK + " " + arguments;
        execl("/bin/sh", "sh", "-c", command.c_str(), nullptr);
        _exit(127);
    }
    std::string screen;
    std::size_t next = 0, seen = 0;
    char buffer[4096];
    // A program that waits for a reply it never gets ends the test, not the run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd ready{terminal, POLLIN, 0};
        if (poll(&ready, 1, 200) <= 0) continue;
        const ssize_t n = read(terminal, buffer, sizeof buffer);
        if (n <= 0) break;  // EIO once the program has ended
        screen.append(buffer, static_cast<std::size_t>(n));
        if (next < replies.size()) {
            const std::size_t at = screen.find(replies[next].first, seen);
            if (at != std::string::npos) {
                seen = at + replies[next].first.size();
                const std::string typed = replies[next++].second + "\n";
                EXPECT_EQ(write(terminal, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
            }
        }
    }
    close(terminal);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(next, replies.size()) << screen;
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, screen, ""};
}

TEST(TerminalQuestionsTest, AMissingPasswordIsAskedWithoutEchoAndFreshAsksBeforeEmptying) {
    RunFolder folder;
    DedeSite site;
    const auto target = make_target(site_profile::TargetKind::sqlite, folder, "nuvokcms");
    const std::string file = target->profile().file.string();
    const std::string profile = write_profile(folder, "site.toml", sample_profile_text(site, file));
    ASSERT_EQ(dede2nuvok(folder, "migrate " + profile, password_variable()).status, 0);
    const std::string categories = target->value("SELECT count(*) FROM zq_content_sort");
    const std::string password = test_env("DEDE_TEST_MYSQL_PASSWORD");
    // Chinese, as the run speaks, also in the C locale of the terminal.
    const std::string prompt = "请输入织梦数据库 " + test_env("DEDE_TEST_MYSQL_USER") + "@" +
                               test_env("DEDE_TEST_MYSQL_HOST") + ":" + site.port() +
                               "的密码（输入时不显示）：";
    const std::string question =
        "--fresh 将清空 " + file + "：删除分类 " + categories + " 个，内容 14 条。确定吗？ [y/N] ";

    // No: nothing emptied, nothing written, exit 1.
    const Outcome declined =
        at_terminal("migrate " + profile + " --fresh", "", {{prompt, password}, {question, "n"}});
    EXPECT_EQ(declined.status, 1) << declined.out;
    EXPECT_NE(declined.out.find("已取消：没有清空，也没有迁移。"), std::string::npos) << declined.out;
    EXPECT_EQ(declined.out.find(password), std::string::npos) << declined.out;
    EXPECT_EQ(target->value("SELECT count(*) FROM zq_content"), "14");

    // A wrong password typed is told as such.
    const Outcome wrong = at_terminal("migrate " + profile, "", {{prompt, "wrong password"}});
    EXPECT_EQ(wrong.status, 1) << wrong.out;
    EXPECT_NE(wrong.out.find("原因：用户名或密码错误（MySQL错误 1045："), std::string::npos) << wrong.out;

    // --yes, and a password from the environment: nothing is asked.
    const Outcome yes = at_terminal("migrate " + profile + " --fresh --yes", password_variable(), {});
    EXPECT_EQ(yes.status, 0) << yes.out;
    EXPECT_EQ(yes.out.find("[y/N]"), std::string::npos) << yes.out;
    EXPECT_EQ(yes.out.find("密码"), std::string::npos) << yes.out;

    // Without a terminal --fresh goes on as it always did.
    target->run("UPDATE zq_content SET title = 'changed by hand'");
    const Outcome script = dede2nuvok(folder, "migrate " + profile + " --fresh", password_variable());
    EXPECT_EQ(script.status, 0) << script.err;
    EXPECT_EQ(target->value("SELECT count(*) FROM zq_content WHERE title = 'changed by hand'"), "0");

    // A rollback asks as --fresh does, naming what it removes per kind.
    const Outcome kept =
        at_terminal("rollback " + profile, password_variable(), {{"确定撤销迁移吗？ [y/N] ", "n"}});
    EXPECT_EQ(kept.status, 1) << kept.out;
    EXPECT_NE(kept.out.find("将从NUVOKCMS中删除迁移写入的"), std::string::npos) << kept.out;
    EXPECT_NE(kept.out.find("分类 " + categories + " 条"), std::string::npos) << kept.out;
    EXPECT_NE(kept.out.find("已取消：没有删除任何数据。"), std::string::npos) << kept.out;
    EXPECT_EQ(target->value("SELECT count(*) FROM zq_content"), "14");
    const Outcome removed = at_terminal("rollback " + profile + " --yes", password_variable(), {});
    EXPECT_EQ(removed.status, 0) << removed.out;
    EXPECT_EQ(removed.out.find("[y/N]"), std::string::npos) << removed.out;
    EXPECT_EQ(target->value("SELECT count(*) FROM zq_content"), "0");
}

}  // namespace
}  // namespace dede::testing
