// Signal semaphores: exclusive, recursive for the task that owns one. The
// state lives in the caller's big-endian record (owner, nest count, queue
// count: -1 when free); one mutex and condition serve every semaphore.
// Waiting for a semaphore breaks the waiter's Forbid.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "abi/exec_types.h"
#include "sim/exec/forbid.h"

namespace sim::exec {

class Semaphores {
public:
    explicit Semaphores(Forbid& forbid) : forbid_(forbid) {}

    void init(abi::SignalSemaphore* semaphore);
    // Obtaining or releasing a semaphore that InitSemaphore never prepared
    // is recorded (the system would follow its empty wait queue's null
    // links); the call then goes on as if it had been.
    void obtain(abi::SignalSemaphore* semaphore, uint32_t task);
    // A release by a task that does not hold the semaphore is recorded and
    // ignored.
    void release(abi::SignalSemaphore* semaphore, uint32_t task);

    // Misuse seen, oldest first. Empty when all was well.
    std::vector<std::string> errors() const;

private:
    static void take(abi::SignalSemaphore* semaphore, uint32_t task);
    // Records misuse when `semaphore` was never initialised; mutex_ held.
    void checkInitialised(const char* operation, const abi::SignalSemaphore* semaphore);
    void recordError(const char* operation, const abi::SignalSemaphore* semaphore, const char* what);

    Forbid& forbid_;
    mutable std::mutex mutex_;
    std::condition_variable released_;
    std::vector<std::string> errors_;
};

}  // namespace sim::exec
