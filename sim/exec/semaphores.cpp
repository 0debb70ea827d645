/*
 * Implements semaphores whose owner and counts live in the caller's abi::SignalSemaphore, changed
 * under one mutex_. obtain takes a free or already owned semaphore at once and otherwise waits on
 * released_ until release brings the nest count to 0. Misuse is recorded in errors_.
 */
#include "sim/exec/semaphores.h"

#include <cstdio>
#include <cstring>

namespace sim::exec {

void Semaphores::init(abi::SignalSemaphore* semaphore) {
    std::lock_guard lock(mutex_);
    std::memset(static_cast<void*>(semaphore), 0, sizeof *semaphore);
    semaphore->ss_Link.ln_Type = abi::NT_SIGNALSEM;
    // An empty wait queue: head points at the tail word, tail-pred at the head.
    abi::MinList& queue = semaphore->ss_WaitQueue;
    queue.mlh_Head.raw = abi::addressOf(&queue.mlh_Tail);
    queue.mlh_TailPred.raw = abi::addressOf(&queue.mlh_Head);
    // From -1 the first holder makes it 0; each waiter or nested obtain adds 1.
    semaphore->ss_QueueCount = -1;
}

std::vector<std::string> Semaphores::errors() const {
    std::lock_guard lock(mutex_);
    return errors_;
}

void Semaphores::recordError(const char* operation, const abi::SignalSemaphore* semaphore, const char* what) {
    char text[128];
    std::snprintf(text, sizeof text, "%s: 0x%08x %s", operation, static_cast<unsigned>(abi::addressOf(semaphore)),
                  what);
    errors_.emplace_back(text);
}

// InitSemaphore makes the node a semaphore's and the wait queue an empty
// list whose head points at its tail word.
void Semaphores::checkInitialised(const char* operation, const abi::SignalSemaphore* semaphore) {
    const abi::MinList& queue = semaphore->ss_WaitQueue;
    if (semaphore->ss_Link.ln_Type != abi::NT_SIGNALSEM || queue.mlh_Head.address() == 0) {
        // Only recorded; obtain and release carry on afterwards.
        recordError(operation, semaphore, "was never initialised");
    }
}

void Semaphores::take(abi::SignalSemaphore* semaphore, uint32_t task) {
    semaphore->ss_Owner = task;
    semaphore->ss_NestCount += 1;
}

void Semaphores::obtain(abi::SignalSemaphore* semaphore, uint32_t task) {
    std::unique_lock lock(mutex_);
    checkInitialised("ObtainSemaphore", semaphore);
    // Raised before the wait, so waiters are counted; take leaves it alone.
    semaphore->ss_QueueCount += 1;
    uint32_t owner = semaphore->ss_Owner;
    if (owner == 0 || owner == task) {
        take(semaphore, task);
        return;
    }
    // mutex_ is given up before ForbidBreak begins and again before it ends, so Forbid does not
    // change hands while mutex_ is held; a task under Forbid could otherwise be stuck in release.
    lock.unlock();
    {
        ForbidBreak whileWaiting(forbid_);
        lock.lock();
        // released_ serves every semaphore, so a wake-up may be meant for another one, or a faster
        // task may have taken this one; the owner is tested each time.
        released_.wait(lock, [semaphore] { return semaphore->ss_Owner == 0u; });
        take(semaphore, task);
        lock.unlock();
    }
}

void Semaphores::release(abi::SignalSemaphore* semaphore, uint32_t task) {
    std::lock_guard lock(mutex_);
    checkInitialised("ReleaseSemaphore", semaphore);
    // Tested first, so a stray release leaves the counts alone.
    if (semaphore->ss_Owner != task || semaphore->ss_NestCount <= 0) {
        recordError("ReleaseSemaphore", semaphore, "is not held by the releasing task");
        return;
    }
    semaphore->ss_NestCount -= 1;
    semaphore->ss_QueueCount -= 1;
    if (semaphore->ss_NestCount == 0) {
        semaphore->ss_Owner = 0u;
        released_.notify_all();
    }
}

}  // namespace sim::exec
