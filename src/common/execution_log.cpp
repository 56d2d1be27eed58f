#include "common/execution_log.h"

namespace dede {

void ExecutionLog::prepend(std::string_view line) {
    std::string entry;
    entry.reserve(line.size() + 40 + text_.size());
    entry.append(line);
    entry += log_time_text(clock_());
    entry += "\r\n";
    entry += text_;
    text_ = std::move(entry);
}

ExecutionLog& program_log() {
    static ExecutionLog log;
    return log;
}

}  // namespace dede
