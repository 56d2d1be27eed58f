#pragma once
// One run per target at a time. A run holds its target's lock from before its
// first write to its end. The lock ends with the process or connection that
// holds it, so a run that dies leaves none behind.

#include <memory>
#include <string>

namespace dede {

// The lock of one target, held while the object lives.
class RunLock {
public:
    virtual ~RunLock() = default;
};

struct RunLockAnswer {
    std::unique_ptr<RunLock> lock;  // set when this run holds it now
    bool busy = false;              // another run holds it
    std::string since;              // when that run took it, "YYYY-MM-DD HH:MM:SS"; empty when unknown
    std::string error;              // why the lock could not be taken or asked about
};

}  // namespace dede
