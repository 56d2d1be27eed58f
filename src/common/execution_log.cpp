/*
 * Collects lines in one buffer as they come and turns them into newest-first text when somebody
 * reads. prepend appends to pending_, and text and catch_up have merge_pending put those lines,
 * reversed, in front of text_. Whatever is in text_ is therefore older than anything in pending_,
 * which is what drop_oldest relies on. drop_oldest and merge_pending take no lock themselves:
 * their callers hold mutex_.
 */
#include "common/execution_log.h"

#include <algorithm>

namespace dede {

// A mutex cannot be moved, so the new log has its own and the assignment moves the rest.
ExecutionLog::ExecutionLog(ExecutionLog&& other) { *this = std::move(other); }

ExecutionLog& ExecutionLog::operator=(ExecutionLog&& other) {
    if (this == &other) return *this;
    // Locks both without a deadlock when two threads assign in opposite directions. The self-check
    // above must come first, since one mutex cannot be locked twice.
    const std::scoped_lock lock(mutex_, other.mutex_);
    clock_ = std::move(other.clock_);
    sink_ = std::move(other.sink_);
    file_ = std::move(other.file_);
    kept_ = other.kept_;
    listener_ = std::move(other.listener_);
    lines_ = other.lines_;
    pending_ = std::move(other.pending_);
    pending_begin_ = other.pending_begin_;
    pending_ends_ = std::move(other.pending_ends_);
    text_ = std::move(other.text_);
    text_ends_ = std::move(other.text_ends_);
    return *this;
}

void ExecutionLog::prepend(std::string_view line) {
    const std::lock_guard lock(mutex_);
    ++lines_;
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
    // A view into pending_, so the file and the listener get it before drop_oldest may erase from
    // that buffer.
    const std::string_view added = std::string_view(pending_).substr(begin);
    if (file_ && !file_(added)) {
        file_ = {};
        kept_ = 0;
    }
    if (listener_) listener_(added);
    while (kept_ > 0 && pending_ends_.size() + text_ends_.size() > kept_) drop_oldest();
}

void ExecutionLog::drop_oldest() {
    if (!text_ends_.empty()) {
        // The oldest line is the last of the text.
        text_ends_.pop_back();
        // With ends {10, 25, 40}, the pop leaves 25 as the last end and the text is cut to 25
        // bytes.
        text_.resize(text_ends_.empty() ? 0 : text_ends_.back());
        return;
    }
    pending_begin_ = pending_ends_.front();
    pending_ends_.pop_front();
    // Dropped lines are cut off the buffer once they fill half of it.
    if (pending_begin_ < pending_.size() / 2) return;
    pending_.erase(0, pending_begin_);
    // The ends are offsets into pending_, so they move with the cut: after 60 bytes go, {80, 100}
    // becomes {20, 40}.
    for (std::size_t& end : pending_ends_) end -= pending_begin_;
    pending_begin_ = 0;
}

void ExecutionLog::merge_pending() const {
    if (pending_ends_.empty()) return;
    std::string text;
    text.reserve(pending_.size() - pending_begin_ + text_.size());
    std::deque<std::size_t> ends;
    // Walks from the newest line back: pending ends {5, 12} copy bytes 5 to 12, then 0 to 5, and
    // give the new ends {7, 12}.
    for (std::size_t i = pending_ends_.size(); i-- > 0;) {
        const std::size_t begin = i == 0 ? pending_begin_ : pending_ends_[i - 1];
        text.append(pending_, begin, pending_ends_[i] - begin);
        ends.push_back(text.size());
    }
    const std::size_t shift = text.size();
    for (std::size_t end : text_ends_) ends.push_back(end + shift);
    text += text_;
    text_ = std::move(text);
    text_ends_ = std::move(ends);
    pending_.clear();
    pending_begin_ = 0;
    pending_ends_.clear();
}

const std::string& ExecutionLog::text() const {
    const std::lock_guard lock(mutex_);
    merge_pending();
    return text_;
}

ExecutionLog::CatchUp ExecutionLog::catch_up(std::uint64_t shown_through, std::size_t shown_count) const {
    const std::lock_guard lock(mutex_);
    merge_pending();
    CatchUp update{{}, false, lines_, text_ends_.size()};
    // The min keeps the unsigned subtraction from wrapping when the box has seen a higher number
    // than this log reached.
    const std::uint64_t newer = lines_ - std::min(lines_, shown_through);
    // A box showing 5 lines through number 5, with the log at 8, has 3 newer ones. If 8 lines are
    // kept, 5 + 3 matches and the first 3 suffice; if only 6 are kept, shown lines were dropped
    // and the whole text goes.
    if (shown_through > lines_ || shown_count + newer != text_ends_.size()) {
        update.text = text_;
        update.whole = true;
    } else if (newer > 0) {
        update.text = text_.substr(0, text_ends_[newer - 1]);
    }
    return update;
}

void ExecutionLog::send_lines_to(Sink sink) {
    // Lines kept so far stay in the log and are not replayed to the sink, unlike in copy_lines_to.
    const std::lock_guard lock(mutex_);
    sink_ = std::move(sink);
}

void ExecutionLog::copy_lines_to(FileSink file, std::size_t kept) {
    const std::lock_guard lock(mutex_);
    file_ = std::move(file);
    kept_ = file_ ? kept : 0;
    if (!file_) return;
    // Lines from before go to the file too (oldest first), so that it has them all.
    merge_pending();
    for (std::size_t i = text_ends_.size(); i-- > 0;) {
        const std::size_t begin = i == 0 ? 0 : text_ends_[i - 1];
        if (!file_(std::string_view(text_).substr(begin, text_ends_[i] - begin))) {
            file_ = {};
            kept_ = 0;
            return;
        }
    }
    while (kept_ > 0 && text_ends_.size() > kept_) drop_oldest();
}

void ExecutionLog::set_listener(Listener listener) {
    const std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
}

ExecutionLog& program_log() {
    // Created on the first call, which the language makes safe from several threads.
    static ExecutionLog log;
    return log;
}

}  // namespace dede
