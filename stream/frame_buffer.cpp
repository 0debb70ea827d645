#include "stream/frame_buffer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/exec_calls.h"

namespace {

constexpr uint32_t kElementBytes = sizeof(uint32_t);
// The most elements a block can hold with its header in a 32-bit size.
constexpr uint32_t kMostElements = (UINT32_MAX - sizeof(FrameBufferHeader)) / kElementBytes;

// A block with room for `capacity` elements, or null.
uint32_t* allocateBlock(uint32_t capacity) {
    if (capacity > kMostElements) return nullptr;
    void* memory = platform::allocVecTaskPooled(static_cast<uint32_t>(sizeof(FrameBufferHeader)) + capacity * kElementBytes);
    if (memory == nullptr) return nullptr;
    auto* header = new (memory) FrameBufferHeader{capacity, 0, {0, 0}};
    return reinterpret_cast<uint32_t*>(header + 1);
}

// The room for `needed` elements when a block of `capacity` is short:
// twice as much at least. 0 when no block can hold them.
uint32_t grownCapacity(uint32_t capacity, uint64_t needed) {
    if (needed > kMostElements) return 0;
    return static_cast<uint32_t>(std::min<uint64_t>(std::max<uint64_t>(needed, uint64_t{capacity} * 2), kMostElements));
}

}  // namespace

void releaseFrameBuffer(StreamHandle* handle) {
    if (FrameBufferHeader* header = frameBufferHeaderOf(handle)) platform::freeVecTaskPooled(header);
    handle->frameBuffer = 0;
}

void dropFrameBuffer(StreamHandle* handle) {
    releaseFrameBuffer(handle);
    handle->frameCount = 0;
    handle->frameIndex = 0;
}

bool refitFrameBuffer(StreamHandle* handle, uint32_t elements) {
    if (FrameBufferHeader* header = frameBufferHeaderOf(handle)) {
        const bool keep = header->capacity == elements || (header->roomNeeded != 0 && elements <= header->capacity);
        header->roomNeeded = 0;
        if (keep) return true;
    }
    // The old FrameBuffer goes before the new one comes.
    releaseFrameBuffer(handle);
    handle->frameBuffer = abi::addressOf(allocateBlock(elements));
    return frameBufferOf(handle) != nullptr;
}

bool frameBufferForFurtherWrite(StreamHandle* handle, uint32_t from, uint32_t kept, uint32_t elements) {
    uint32_t* held = frameBufferOf(handle);
    FrameBufferHeader* header = frameBufferHeaderOf(handle);
    const uint64_t needed = uint64_t{kept} + elements;
    if (needed <= header->capacity) {
        if (from != 0) std::memmove(held, held + from, kept * sizeof(uint32_t));
    } else {
        // The held elements must survive, so the new block comes first.
        const uint32_t capacity = grownCapacity(header->capacity, needed);
        uint32_t* grown = capacity == 0 ? nullptr : allocateBlock(capacity);
        if (grown != nullptr) std::memcpy(grown, held + from, kept * sizeof(uint32_t));
        releaseFrameBuffer(handle);
        handle->frameBuffer = abi::addressOf(grown);
        if (grown == nullptr) return false;
        header = frameBufferHeaderOf(handle);
    }
    header->roomNeeded = 1;
    return true;
}
