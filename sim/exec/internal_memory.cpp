/*
 * Hands out zeroed blocks that stay valid until the InternalMemory object is destroyed. copyText
 * takes its memory from allocate, so its copies follow the same rule.
 */
#include "sim/exec/internal_memory.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace sim::exec {

InternalMemory::~InternalMemory() {
    for (void* block : blocks_) std::free(block);
}

void* InternalMemory::allocate(size_t size) {
    // A size of 20 becomes 32; 0 stays 0 and is asked for as 16.
    size_t rounded = (size + 15) & ~size_t{15};
    void* block = std::aligned_alloc(16, rounded == 0 ? 16 : rounded);
    if (block == nullptr) throw std::bad_alloc();
    std::memset(block, 0, rounded == 0 ? 16 : rounded);
    std::lock_guard lock(mutex_);
    blocks_.push_back(block);
    return block;
}

char* InternalMemory::copyText(const char* text) {
    size_t length = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(allocate(length));
    std::memcpy(copy, text, length);
    return copy;
}

}  // namespace sim::exec
