#pragma once
// The execution log: one text per running program, newest line first.

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/time_text.h"

namespace dede {

// Lines may be added from a worker thread (the whole-site run) while the
// window reads the log: both sides take the log's lock.
class ExecutionLog {
public:
    using Clock = std::function<DateTime()>;
    // Called with each new line (time and CR LF included), on the thread that
    // added it, under the log's lock: keep it short and do not log from it.
    using Listener = std::function<void(std::string_view line)>;

    explicit ExecutionLog(Clock clock = current_local_time) : clock_(std::move(clock)) {}
    // Takes over another log's lines, clock and listener (a form returned by
    // value, a test that resets a form's log). Not while a thread writes to it.
    ExecutionLog(ExecutionLog&& other);
    ExecutionLog& operator=(ExecutionLog&& other);

    // Where a log that no window shows sends its lines as they come (each
    // ending in CR LF, oldest first) instead of keeping them, so a long run
    // does not hold them all.
    using Sink = std::function<void(std::string_view line)>;
    void send_lines_to(Sink sink);

    // Puts `line` + log_time_text(now) + CR LF in front of the log. Lines end
    // with "执行时间：" by convention.
    void prepend(std::string_view line);

    // The whole log. Read it from one thread at a time (the window's).
    const std::string& text() const;

    void set_listener(Listener listener);

private:
    Clock clock_;
    Sink sink_;
    Listener listener_;
    mutable std::mutex mutex_;
    // Lines are kept in the order they came and put in front of the text only
    // when it is read, so a writer logging 100,000 rows does not copy the
    // whole log for every line.
    mutable std::string pending_;
    mutable std::vector<std::size_t> pending_ends_;
    mutable std::string text_;
};

// The program-wide log that the windows use.
ExecutionLog& program_log();

}  // namespace dede
