/*
 * Allocates and frees blocks, recording misuse instead of stopping. allocate enters a block in
 * blocks_ under its 32-bit address; release looks it up there, checks it and moves the address to
 * freed_. Task-pooled blocks are also counted in accounts_ under the task that allocated them.
 * Failure injection compares attempts_, which allocate advances, with the armed failAt_.
 */
#include "sim/exec/memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "abi/exec_types.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#define KESTREL_SIM_ASAN 1
#endif
#endif

namespace sim::exec {

namespace {
// Blocks are rounded up to 16 bytes. Under AddressSanitizer the bytes past
// the size asked for are poisoned, so an overrun by even one byte is caught.
void poisonTail(void* memory, uint32_t size, size_t rounded) {
#ifdef KESTREL_SIM_ASAN
    // For 20 bytes asked, 32 are reserved and the last 12 poisoned.
    ASAN_POISON_MEMORY_REGION(static_cast<char*>(memory) + size, rounded - size);
#else
    (void)memory, (void)size, (void)rounded;
#endif
}
void unpoison(void* memory, size_t rounded) {
#ifdef KESTREL_SIM_ASAN
    ASAN_UNPOISON_MEMORY_REGION(memory, rounded);
#else
    (void)memory, (void)rounded;
#endif
}
// Widened before the addition, so where size_t has 64 bits a size near 4 GiB does not wrap to a
// small one.
size_t roundedSize(uint32_t size) { return (static_cast<size_t>(size) + 15) & ~size_t{15}; }

const char* freeOperation(BlockKind kind) {
    switch (kind) {
        case BlockKind::AllocMem: return "FreeMem";
        case BlockKind::TaskPooled: return "FreeTaskPooled";
        case BlockKind::VecTaskPooled: return "FreeVecTaskPooled";
    }
    return "free";
}

std::string describe(uint32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(address));
    return text;
}

bool isPooled(BlockKind kind) { return kind != BlockKind::AllocMem; }
}  // namespace

MemoryImpl::~MemoryImpl() {
    for (auto& [address, block] : blocks_) {
        // The poisoned tail is made accessible again before the block goes back to the C library.
        unpoison(abi::pointerAt<void>(address), roundedSize(block.size));
        std::free(abi::pointerAt<void>(address));
    }
}

bool MemoryImpl::failsNow() {
    if (failAt_ == 0) return false;
    // With failAt_ 7, attempt 7 fails; attempts 8 and later fail only if failEveryLater_ is set.
    return attempts_ == failAt_ || (failEveryLater_ && attempts_ > failAt_);
}

void* MemoryImpl::allocate(uint32_t size, uint32_t flags, BlockKind kind) {
    uint32_t task = tasks_.current();
    std::lock_guard lock(mutex_);
    // Counted before the tests, so size 0 and injected failures use up an attempt too.
    ++attempts_;
    if (size == 0 || failsNow()) return nullptr;
    const size_t rounded = roundedSize(size);
    void* memory = std::aligned_alloc(16, rounded);
    if (memory == nullptr) return nullptr;
    // The fill covers the rounded size, so it must come before the tail is poisoned.
    std::memset(memory, (flags & abi::MEMF_CLEAR) ? 0 : garbage_, rounded);
    poisonTail(memory, size, rounded);
    uint32_t address = abi::addressOf(memory);
    blocks_[address] = Block{size, kind, task};
    // The C library may hand out a freed address again; it is then live, not freed.
    freed_.erase(address);
    if (isPooled(kind)) {
        TaskAccount& account = accounts_[task];
        ++account.liveAllocations;
        account.liveBytes += size;
        ++account.totalAllocations;
    }
    return memory;
}

void MemoryImpl::release(void* memory, uint32_t size, BlockKind kind) {
    if (memory == nullptr) return;
    uint32_t task = tasks_.current();
    uint32_t address = abi::addressOf(memory);
    const char* operation = freeOperation(kind);
    std::lock_guard lock(mutex_);
    auto found = blocks_.find(address);
    // An unknown address is reported and not passed to free.
    if (found == blocks_.end()) {
        recordError(operation, describe(address) + (freed_.count(address) ? " was freed already"
                                                                          : " was never allocated"));
        return;
    }
    // Copied because its size is needed after the map entry is erased.
    Block block = found->second;
    if (block.kind != kind) {
        recordError(operation, describe(address) + " was allocated by another kind of allocation");
        return;
    }
    // A wrong size, like a wrong task below, is recorded but the block is still freed; a wrong
    // kind above leaves it live.
    if (kind != BlockKind::VecTaskPooled && block.size != size) {
        recordError(operation, describe(address) + " of " + std::to_string(block.size) +
                                   " bytes freed with size " + std::to_string(size));
    }
    if (isPooled(kind) && block.task != task) {
        recordError(operation, describe(address) + " belongs to another task");
    }
    if (isPooled(kind)) {
        // The allocating task is debited, not the releasing one, so the live counts undo what
        // allocate added.
        TaskAccount& owner = accounts_[block.task];
        --owner.liveAllocations;
        owner.liveBytes -= block.size;
    }
    blocks_.erase(found);
    freed_.insert(address);
    unpoison(memory, roundedSize(block.size));
    std::free(memory);
}

void MemoryImpl::forgetFreed() {
    std::lock_guard lock(mutex_);
    freed_.clear();
}

// Runs with mutex_ held by release, so it must not lock.
void MemoryImpl::recordError(const char* operation, const std::string& what) {
    errors_.push_back(std::string(operation) + ": " + what);
}

void MemoryImpl::failAllocation(uint64_t nth, bool andEveryLater) {
    std::lock_guard lock(mutex_);
    // Counted from now: after 5 attempts, nth 2 gives 7, so the next one passes and the one after
    // it fails. 0 disarms.
    failAt_ = nth == 0 ? 0 : attempts_ + nth;
    failEveryLater_ = andEveryLater;
}

void MemoryImpl::clearFailures() {
    std::lock_guard lock(mutex_);
    failAt_ = 0;
    failEveryLater_ = false;
}

uint64_t MemoryImpl::allocationCount() const {
    std::lock_guard lock(mutex_);
    return attempts_;
}

TaskAccount MemoryImpl::currentTask() const {
    uint32_t task = tasks_.current();
    std::lock_guard lock(mutex_);
    auto found = accounts_.find(task);
    return found == accounts_.end() ? TaskAccount{} : found->second;
}

TaskAccount MemoryImpl::allTasks() const {
    std::lock_guard lock(mutex_);
    TaskAccount sum;
    for (auto& [task, account] : accounts_) {
        sum.liveAllocations += account.liveAllocations;
        sum.liveBytes += account.liveBytes;
        sum.totalAllocations += account.totalAllocations;
    }
    return sum;
}

uint32_t MemoryImpl::roomAt(const void* memory) const {
    const uint32_t address = abi::addressOf(memory);
    std::lock_guard lock(mutex_);
    // The block that starts at or below the address is the one before upper_bound. For a 20-byte
    // block at 0x1000, 0x1008 gives 12 and 0x1014 gives 0, as the rounding does not count.
    auto after = blocks_.upper_bound(address);
    if (after == blocks_.begin()) return 0;
    const auto& [start, block] = *std::prev(after);
    // Summed in 64 bits, as a block may end at the top of the 32-bit range.
    const uint64_t end = uint64_t{start} + block.size;
    return address < end ? static_cast<uint32_t>(end - address) : 0;
}

uint32_t MemoryImpl::liveAllocMem() const {
    std::lock_guard lock(mutex_);
    uint32_t live = 0;
    for (auto& [address, block] : blocks_) live += block.kind == BlockKind::AllocMem;
    return live;
}

std::vector<std::string> MemoryImpl::errors() const {
    std::lock_guard lock(mutex_);
    return errors_;
}

void MemoryImpl::setGarbage(uint8_t pattern) {
    std::lock_guard lock(mutex_);
    garbage_ = pattern;
}

}  // namespace sim::exec
