#pragma once
// One run per target at a time. A run holds its target's lock from before its
// first write to its end. The lock ends with the process or connection that
// holds it, so a run that dies leaves none behind; a lock taken from the run
// while it lives (its connection ended on the server, its file removed)
// stops the run's writing at its next batch.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace dede {

// The lock of one target, held while the object lives.
class RunLock {
public:
    virtual ~RunLock() = default;
    // Why this run no longer holds the lock; empty while it does.
    [[nodiscard]] virtual std::string lost() = 0;
};

struct RunLockAnswer {
    std::unique_ptr<RunLock> lock;  // set when this run holds it now
    bool busy = false;              // another run holds it
    std::string since;              // when that run took it, "YYYY-MM-DD HH:MM:SS"; empty when unknown
    std::string error;              // why the lock could not be taken or asked about
};

// `text` when it is a time as a lock records it ("YYYY-MM-DD HH:MM:SS"),
// else empty: what another program left in a lock file is never printed.
std::string lock_time_or_nothing(std::string_view text);

// Asks the run's lock before a writer sends a batch. The first answer that
// the lock is lost stays: nothing more is written.
class LockWatch {
public:
    void watch(RunLock* lock) { lock_ = lock; }
    // Before rows sent one at a time: whether one more may go, asking the
    // lock at the first, then once 1,000 rows or 100 ms went by, and after
    // any pause in the writing.
    [[nodiscard]] bool may_write();
    // Before a batch (a statement of many rows, a commit): asks the lock now.
    [[nodiscard]] bool may_write_batch();
    // Why the lock was lost, in the user's words; empty while it is held.
    const std::string& lost() const { return lost_; }

private:
    RunLock* lock_ = nullptr;
    std::size_t rows_since_ = 0;
    std::chrono::steady_clock::time_point asked_{};
    std::chrono::steady_clock::time_point last_write_{};
    bool asked_once_ = false;
    std::string lost_;
};

}  // namespace dede
