// Signal semaphores: exclusive, recursive for the task that owns one. The
// state lives in the caller's big-endian record (owner, nest count, queue
// count: -1 when free); one mutex and condition serve every semaphore.
// Waiting for a semaphore breaks the waiter's Forbid.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "abi/exec_types.h"
#include "sim/exec/forbid.h"

namespace sim::exec {

class Semaphores {
public:
    explicit Semaphores(Forbid& forbid) : forbid_(forbid) {}

    void init(abi::SignalSemaphore* semaphore);
    void obtain(abi::SignalSemaphore* semaphore, uint32_t task);
    // A release by a task that does not own the semaphore is ignored.
    void release(abi::SignalSemaphore* semaphore, uint32_t task);

private:
    static void take(abi::SignalSemaphore* semaphore, uint32_t task);

    Forbid& forbid_;
    std::mutex mutex_;
    std::condition_variable released_;
};

}  // namespace sim::exec
