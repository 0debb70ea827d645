#include "sim/exec/semaphores.h"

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
    semaphore->ss_QueueCount = -1;
}

void Semaphores::take(abi::SignalSemaphore* semaphore, uint32_t task) {
    semaphore->ss_Owner = task;
    semaphore->ss_NestCount += 1;
}

void Semaphores::obtain(abi::SignalSemaphore* semaphore, uint32_t task) {
    std::unique_lock lock(mutex_);
    semaphore->ss_QueueCount += 1;
    uint32_t owner = semaphore->ss_Owner;
    if (owner == 0 || owner == task) {
        take(semaphore, task);
        return;
    }
    lock.unlock();
    {
        ForbidBreak whileWaiting(forbid_);
        lock.lock();
        released_.wait(lock, [semaphore] { return semaphore->ss_Owner == 0u; });
        take(semaphore, task);
        lock.unlock();
    }
}

void Semaphores::release(abi::SignalSemaphore* semaphore, uint32_t task) {
    std::lock_guard lock(mutex_);
    if (semaphore->ss_Owner != task || semaphore->ss_NestCount <= 0) return;
    semaphore->ss_NestCount -= 1;
    semaphore->ss_QueueCount -= 1;
    if (semaphore->ss_NestCount == 0) {
        semaphore->ss_Owner = 0u;
        released_.notify_all();
    }
}

}  // namespace sim::exec
