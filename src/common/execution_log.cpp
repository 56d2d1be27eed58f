#include "common/execution_log.h"

namespace dede {

void ExecutionLog::prepend(std::string_view line) {
    if (sink_) {
        sink_(std::string(line) + log_time_text(clock_()) + "\r\n");
        return;
    }
    pending_.append(line);
    pending_ += log_time_text(clock_());
    pending_ += "\r\n";
    pending_ends_.push_back(pending_.size());
}

const std::string& ExecutionLog::text() const {
    if (pending_ends_.empty()) return text_;
    std::string text;
    text.reserve(pending_.size() + text_.size());
    for (std::size_t i = pending_ends_.size(); i-- > 0;) {
        const std::size_t begin = i == 0 ? 0 : pending_ends_[i - 1];
        text.append(pending_, begin, pending_ends_[i] - begin);
    }
    text += text_;
    text_ = std::move(text);
    pending_.clear();
    pending_ends_.clear();
    return text_;
}

ExecutionLog& program_log() {
    static ExecutionLog log;
    return log;
}

}  // namespace dede
