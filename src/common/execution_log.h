#pragma once
// The execution log: one text per running program, newest line first.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/time_text.h"

namespace dede {

class ExecutionLog {
public:
    using Clock = std::function<DateTime()>;

    explicit ExecutionLog(Clock clock = current_local_time) : clock_(std::move(clock)) {}

    // Where a log that no window shows sends its lines as they come (each
    // ending in CR LF, oldest first) instead of keeping them, so a long run
    // does not hold them all.
    using Sink = std::function<void(std::string_view line)>;
    void send_lines_to(Sink sink) { sink_ = std::move(sink); }

    // Puts `line` + log_time_text(now) + CR LF in front of the log. Lines end
    // with "执行时间：" by convention.
    void prepend(std::string_view line);

    const std::string& text() const;

private:
    Clock clock_;
    Sink sink_;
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
