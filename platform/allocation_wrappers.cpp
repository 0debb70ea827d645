// The C allocation routines under libFLAC and the rest of the image take
// their memory from the calling task's pooled vector allocator. Each block
// starts with a small header holding the size asked for, which realloc
// needs to copy.
#include "platform/allocation_wrappers.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/c_errno.h"
#include "platform/exec_calls.h"

namespace {

// Sixteen bytes keep the caller's memory as aligned as the system's block.
struct alignas(16) BlockHeader {
    size_t size;
};
constexpr size_t kHeaderSize = sizeof(BlockHeader);
static_assert(kHeaderSize == 16);

BlockHeader* headerOf(void* memory) {
    return reinterpret_cast<BlockHeader*>(static_cast<unsigned char*>(memory) - kHeaderSize);
}

void* allocateBlock(size_t size) {
    if (size > UINT32_MAX - kHeaderSize) {
        platform::setErrno(ENOMEM);
        return nullptr;
    }
    void* raw = platform::allocVecTaskPooled(static_cast<uint32_t>(size + kHeaderSize));
    if (raw == nullptr) {
        platform::setErrno(ENOMEM);
        return nullptr;
    }
    auto* header = static_cast<BlockHeader*>(raw);
    header->size = size;
    return header + 1;
}

void freeBlock(void* memory) {
    if (memory != nullptr) platform::freeVecTaskPooled(headerOf(memory));
}

}  // namespace

extern "C" {

// malloc(0) answers a block of its own, as the C library does.
void* __wrap_malloc(size_t size) { return allocateBlock(size); }

void* __wrap_calloc(size_t count, size_t size) {
    size_t total;
    if (__builtin_mul_overflow(count, size, &total)) {
        platform::setErrno(ENOMEM);
        return nullptr;
    }
    void* memory = allocateBlock(total);
    if (memory != nullptr) std::memset(memory, 0, total);
    return memory;
}

// As the C library does: a null block is a malloc, size 0 frees the block
// and answers null, and on failure the old block stays untouched.
void* __wrap_realloc(void* memory, size_t size) {
    if (memory == nullptr) return allocateBlock(size);
    if (size == 0) {
        freeBlock(memory);
        return nullptr;
    }
    const size_t oldSize = headerOf(memory)->size;
    if (size <= oldSize) return memory;  // shrinks in place; the header keeps the capacity
    void* grown = allocateBlock(size);
    if (grown == nullptr) return nullptr;
    std::memcpy(grown, memory, oldSize);
    freeBlock(memory);
    return grown;
}

void __wrap_free(void* memory) { freeBlock(memory); }

// newlib's own routines (formatted output into a growing buffer) allocate
// through its reentrant entries: the same blocks.
struct _reent;
void* _malloc_r(_reent*, size_t size) { return allocateBlock(size); }
void* _calloc_r(_reent*, size_t count, size_t size) { return __wrap_calloc(count, size); }
void* _realloc_r(_reent*, void* memory, size_t size) { return __wrap_realloc(memory, size); }
void _free_r(_reent*, void* memory) { freeBlock(memory); }

char* __wrap_strdup(const char* text) {
    const size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(allocateBlock(size));
    if (copy != nullptr) std::memcpy(copy, text, size);
    return copy;
}

}  // extern "C"
