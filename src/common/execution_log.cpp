#include "common/execution_log.h"

namespace dede {

ExecutionLog::ExecutionLog(ExecutionLog&& other) { *this = std::move(other); }

ExecutionLog& ExecutionLog::operator=(ExecutionLog&& other) {
    if (this == &other) return *this;
    const std::scoped_lock lock(mutex_, other.mutex_);
    clock_ = std::move(other.clock_);
    sink_ = std::move(other.sink_);
    listener_ = std::move(other.listener_);
    pending_ = std::move(other.pending_);
    pending_ends_ = std::move(other.pending_ends_);
    text_ = std::move(other.text_);
    return *this;
}

void ExecutionLog::prepend(std::string_view line) {
    const std::lock_guard lock(mutex_);
    if (sink_) {
        const std::string whole = std::string(line) + log_time_text(clock_()) + "\r\n";
        sink_(whole);
        if (listener_) listener_(whole);
        return;
    }
    const std::size_t begin = pending_.size();
    pending_.append(line);
    pending_ += log_time_text(clock_());
    pending_ += "\r\n";
    pending_ends_.push_back(pending_.size());
    if (listener_) listener_(std::string_view(pending_).substr(begin));
}

const std::string& ExecutionLog::text() const {
    const std::lock_guard lock(mutex_);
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

void ExecutionLog::send_lines_to(Sink sink) {
    const std::lock_guard lock(mutex_);
    sink_ = std::move(sink);
}

void ExecutionLog::set_listener(Listener listener) {
    const std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
}

ExecutionLog& program_log() {
    static ExecutionLog log;
    return log;
}

}  // namespace dede
