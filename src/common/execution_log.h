#pragma once
// The execution log: one text per running program, newest line first.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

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

    // A window's log: every line also goes to `file` as it comes, and only the
    // newest `kept` lines stay in memory. `file` answers whether it stored the
    // line; once it does not (a full disk), the log keeps every line again,
    // since nothing else has them. An empty `file` keeps every line.
    using FileSink = std::function<bool(std::string_view line)>;
    void copy_lines_to(FileSink file, std::size_t kept);

    // Puts `line` + log_time_text(now) + CR LF in front of the log. Lines end
    // with "执行时间：" by convention.
    void prepend(std::string_view line);

    // The kept log. Read it from one thread at a time (the window's).
    const std::string& text() const;
    // What a log box needs to catch up with the kept log. Lines are numbered
    // from 1 as they come; a box that shows the `shown_count` lines up to
    // number `shown_through` gets the newer lines to put in front when the log
    // dropped none of the shown ones, and the whole kept text otherwise.
    struct CatchUp {
        std::string text;  // newest line first
        bool whole = false;
        std::uint64_t through = 0;  // the newest line's number
        std::size_t count = 0;      // the lines the box shows then
    };
    CatchUp catch_up(std::uint64_t shown_through, std::size_t shown_count) const;

    void set_listener(Listener listener);

private:
    void drop_oldest();
    void merge_pending() const;

    Clock clock_;
    Sink sink_;
    FileSink file_;
    std::size_t kept_ = 0;  // 0: all
    Listener listener_;
    mutable std::mutex mutex_;
    std::uint64_t lines_ = 0;
    // Lines are kept in the order they came and put in front of the text only
    // when it is read, so a writer logging 100,000 rows does not copy the
    // whole log for every line. `pending_` may begin with dropped lines, up to
    // `pending_begin_`.
    mutable std::string pending_;
    mutable std::size_t pending_begin_ = 0;
    mutable std::deque<std::size_t> pending_ends_;
    // The text, newest line first, and where each of its lines ends.
    mutable std::string text_;
    mutable std::deque<std::size_t> text_ends_;
};

// The program-wide log that the windows use.
ExecutionLog& program_log();

}  // namespace dede
