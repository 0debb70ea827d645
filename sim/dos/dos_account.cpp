/*
 * Counts calls and bytes and decides which calls fail, all under one mutex. failCall and
 * failAnyCall store future call numbers, and countCall numbers each call as it comes and looks
 * that number up. A planned call number is used up when it is reached, while failing offsets and
 * the short-read limit stay in force until clearFailures.
 */
#include "sim/dos/dos_account.h"

namespace sim {

bool DosAccount::countCall(DosOp op) {
    std::lock_guard lock(mutex_);
    const uint64_t call = ++calls_[index(op)];
    const uint64_t anyCall = ++anyCalls_;
    // Both are consumed, so a call planned to fail twice fails once.
    const bool failsAsKind = failingCalls_[index(op)].erase(call) != 0;
    // Has its own statement because a short-circuiting || in the return could skip this erase.
    const bool failsAsAny = failingAnyCalls_.erase(anyCall) != 0;
    return failsAsKind || failsAsAny;
}

void DosAccount::failCall(DosOp op, uint64_t nth) {
    std::lock_guard lock(mutex_);
    // `nth` counts from now: after 3 calls, 2 plans the failure of call 5.
    if (nth != 0) failingCalls_[index(op)].insert(calls_[index(op)] + nth);
}

void DosAccount::failAnyCall(uint64_t nth) {
    std::lock_guard lock(mutex_);
    if (nth != 0) failingAnyCalls_.insert(anyCalls_ + nth);
}

void DosAccount::failReadAtOffset(uint64_t offset) {
    std::lock_guard lock(mutex_);
    failingOffsets_.insert(offset);
}

void DosAccount::setShortReads(uint32_t maxBytes) {
    std::lock_guard lock(mutex_);
    shortReads_ = maxBytes;
}

void DosAccount::clearFailures() {
    std::lock_guard lock(mutex_);
    for (auto& calls : failingCalls_) calls.clear();
    failingAnyCalls_.clear();
    failingOffsets_.clear();
    shortReads_ = 0;
}

bool DosAccount::readFails(uint64_t begin, uint64_t length) const {
    if (length == 0) return false;
    std::lock_guard lock(mutex_);
    const auto first = failingOffsets_.lower_bound(begin);
    // The nearest planned offset decides. For begin 100 and length 50, offset 149 fails the read
    // and 150 does not; subtracting avoids an overflow in begin + length.
    return first != failingOffsets_.end() && *first - begin < length;
}

uint32_t DosAccount::shortReadLimit() const {
    std::lock_guard lock(mutex_);
    return shortReads_;
}

void DosAccount::addBytesRead(uint64_t count) {
    std::lock_guard lock(mutex_);
    bytesRead_ += count;
}

uint64_t DosAccount::callCount(DosOp op) const {
    std::lock_guard lock(mutex_);
    return calls_[index(op)];
}

uint64_t DosAccount::bytesRead() const {
    std::lock_guard lock(mutex_);
    return bytesRead_;
}

}  // namespace sim
