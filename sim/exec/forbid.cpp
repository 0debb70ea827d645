/*
 * Builds a nestable lock from an owner and a count, where 0 means free. The mutex guards just
 * these fields and is not kept while a task holds Forbid; waiters sleep until the count returns to
 * 0. A hold nested twice is broken as 2 and restored as 2.
 */
#include "sim/exec/forbid.h"

namespace sim::exec {

void Forbid::enter() {
    std::unique_lock lock(mutex_);
    auto self = std::this_thread::get_id();
    if (owner_ == self) {
        ++nestCount_;
        return;
    }
    released_.wait(lock, [this] { return nestCount_ == 0; });
    owner_ = self;
    nestCount_ = 1;
}

void Forbid::leave() {
    std::lock_guard lock(mutex_);
    if (nestCount_ == 0 || owner_ != std::this_thread::get_id()) return;
    if (--nestCount_ == 0) {
        owner_ = {};
        released_.notify_all();
    }
}

bool Forbid::held() const {
    std::lock_guard lock(mutex_);
    return nestCount_ > 0;
}

int Forbid::breakHold() {
    std::lock_guard lock(mutex_);
    if (nestCount_ == 0 || owner_ != std::this_thread::get_id()) return 0;
    int count = nestCount_;
    nestCount_ = 0;
    owner_ = {};
    released_.notify_all();
    return count;
}

void Forbid::restore(int nestCount) {
    // Nothing was broken, so there is nothing to take back or wait for.
    if (nestCount == 0) return;
    std::unique_lock lock(mutex_);
    released_.wait(lock, [this] { return nestCount_ == 0; });
    owner_ = std::this_thread::get_id();
    nestCount_ = nestCount;
}

}  // namespace sim::exec
