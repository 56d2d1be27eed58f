// dede2nuvok's progress line: measured in terminal columns, cut to the
// terminal's width, and redrawn in place on a real pseudo-terminal.

#include "apps/terminal_progress.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

using namespace dede::apps;

namespace dede::site_migration {
namespace {

TEST(TerminalProgress, MeasuresAndCutsByColumns) {
    struct Case {
        std::string text;
        int columns;
        int width;        // of the text
        std::string fit;  // to `columns`
    };
    const Case cases[] = {
        {"abcdef", 6, 6, "abcdef"},
        {"abcdef", 4, 6, "abc…"},
        {"文章分类", 8, 8, "文章分类"},
        {"文章分类", 7, 8, "文章分…"},
        // a wide character never straddles the cut
        {"a文章分类", 6, 9, "a文章…"},
        {"a文章分类", 5, 9, "a文…"},
        {"全角ＡＢ", 5, 8, "全角…"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " in " + std::to_string(c.columns));
        EXPECT_EQ(text_columns(c.text), c.width);
        EXPECT_EQ(fit_to_columns(c.text, c.columns), c.fit);
    }
}

TEST(TerminalProgress, TerminalLineShowsTheWholeRunsTimeLeftBesideTheSteps) {
    Progress progress{1, 10, {"articles", "文章", 5000, 1200, 1150, 40, 10, 850, 5, false}, 185};
    EXPECT_EQ(terminal_progress_line(progress),
              "[2/10] 文章: 1200/5000 剩余5秒 全程剩余3分5秒 写入1150 已存在40 失败10 850条/秒");
    // Off a terminal the line stays as it was.
    EXPECT_EQ(progress_line(progress), "[2/10] 文章: 1200/5000 写入1150 已存在40 失败10 850条/秒 剩余5秒");
    progress.step.finished = true;
    EXPECT_EQ(terminal_progress_line(progress).find("剩余"), std::string::npos);
    // A finished step's failures stay in sight when the line is cut to 50 columns.
    EXPECT_EQ(fit_to_columns(terminal_progress_line(progress), 49),
              "[2/10] 文章: 1200/5000 失败10 写入1150 已存在40 …");
}

// Columns counted without the code under test: ASCII one, anything else two,
// which is never less than a terminal shows.
int columns_at_most(const std::string& text) {
    int columns = 0;
    for (const unsigned char byte : text)
        if (byte < 0x80)
            ++columns;
        else if ((byte & 0xC0) != 0x80)
            columns += 2;
    return columns;
}

// A pseudo-terminal whose screen side is read on its own thread, so that
// the writer never waits on a full buffer.
class Pty {
public:
    explicit Pty(unsigned short columns) {
        const winsize size = window(columns);
        EXPECT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
        termios raw{};
        tcgetattr(slave_, &raw);
        cfmakeraw(&raw);  // the bytes as written, no newline translation
        tcsetattr(slave_, TCSANOW, &raw);
        reader_ = std::thread([this] {
            char buffer[4096];
            for (;;) {
                const ssize_t n = read(master_, buffer, sizeof buffer);
                if (n > 0)
                    screen_.append(buffer, static_cast<std::size_t>(n));
                else if (n == 0 || errno != EINTR)
                    break;  // EIO once the program side is closed
            }
        });
    }
    ~Pty() {
        close_program_side();
        if (reader_.joinable()) reader_.join();
        close(master_);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    int program_side() const { return slave_; }
    void resize(unsigned short columns) const {
        const winsize size = window(columns);
        ioctl(master_, TIOCSWINSZ, &size);
    }
    // Everything the program wrote, once it is done.
    std::string screen() {
        close_program_side();
        reader_.join();
        return screen_;
    }

private:
    static winsize window(unsigned short columns) {
        winsize size{};
        size.ws_row = 24;
        size.ws_col = columns;
        return size;
    }
    void close_program_side() {
        if (slave_ >= 0) close(slave_);
        slave_ = -1;
    }

    int master_ = -1;
    int slave_ = -1;
    std::string screen_;
    std::thread reader_;
};

TEST(TerminalProgress, StaysWithinA50ColumnTerminalAndRedrawsInPlace) {
    Pty pty(50);
    const std::string label = "自定义模型 dede_addonspecialproducts（产品规格与技术参数）";
    const int updates = 40, resized_at = 20;
    {
        std::FILE* out = fdopen(dup(pty.program_side()), "w");
        ASSERT_NE(out, nullptr);
        ProgressPrinter printer(out, true, std::chrono::milliseconds(0));
        for (int k = 0; k <= updates; ++k) {
            if (k == resized_at) pty.resize(30);  // a narrower window mid-step
            const Progress progress{
                6,
                12,
                {"custom", label, 123456, k * 1000, k * 990, k * 5, k * 5, 1234.5, 12345.0, k == updates},
                98765.0};
            printer(progress);
        }
        std::fclose(out);
    }
    const std::string screen = pty.screen();

    // One line in all: the finished step's newline is the only one.
    ASSERT_FALSE(screen.empty());
    EXPECT_EQ(screen.find('\n'), screen.size() - 1);
    // Every update starts at the line's beginning and clears what was there,
    // and fits the terminal's width at that moment.
    const std::string redraw = "\r\033[K";
    EXPECT_EQ(screen.find(redraw), 0U);
    int draws = 0;
    for (std::size_t at = screen.find(redraw); at != std::string::npos; ++draws) {
        const std::size_t next = screen.find(redraw, at + 1);
        const std::size_t end = next == std::string::npos ? screen.size() - 1 : next;
        const std::string drawn = screen.substr(at + redraw.size(), end - at - redraw.size());
        SCOPED_TRACE(drawn);
        EXPECT_LE(columns_at_most(drawn), draws < resized_at ? 50 : 30);
        EXPECT_NE(drawn.find("…"), std::string::npos);
        at = next;
    }
    EXPECT_EQ(draws, updates + 1);
}

}  // namespace
}  // namespace dede::site_migration
