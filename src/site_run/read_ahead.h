#pragma once
// A step's next source batch, read on a thread of its own while the current
// batch is written: the source server's work and the target's overlap. Only
// that thread uses the source connection until take() has the batch, so the
// reading code needs nothing of its own for threads.

#include <functional>
#include <future>
#include <optional>
#include <system_error>

namespace dede::site_migration {

template <typename Batch>
class ReadAhead {
public:
    using Read = std::function<std::optional<Batch>()>;

    ReadAhead() = default;
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;
    // A read still going (a step that ended early) is waited for: it may not
    // outlive the connection and the values it reads with.
    ~ReadAhead() {
        if (next_.valid()) next_.wait();
    }

    // Starts reading the next batch.
    void start(Read read) {
        try {
            next_ = std::async(std::launch::async, read);
        } catch (const std::system_error&) {
            // No thread to be had: the batch is read when it is taken.
            next_ = std::async(std::launch::deferred, std::move(read));
        }
    }
    // The batch start() began, once it is read; nothing when the read failed.
    [[nodiscard]] std::optional<Batch> take() { return next_.get(); }

private:
    std::future<std::optional<Batch>> next_;
};

}  // namespace dede::site_migration
