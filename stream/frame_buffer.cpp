#include "stream/frame_buffer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/exec_calls.h"
#include "stream/handle_access.h"

namespace {

// In front of the elements. Sixteen bytes, so the elements keep the
// alignment the allocator gives the block, which the vector loops that
// pack and copy them run fastest with.
struct BlockHeader {
    uint32_t capacity;     // elements
    uint32_t roomNeeded;   // the step that last wrote here wrote more than one frame
    uint32_t unused[2];
};
static_assert(sizeof(BlockHeader) == 16);

constexpr uint32_t kElementBytes = sizeof(uint32_t);
// The most elements a block can hold with its header in a 32-bit size.
constexpr uint32_t kMostElements = (UINT32_MAX - sizeof(BlockHeader)) / kElementBytes;

BlockHeader* headerOf(const StreamHandle* handle) {
    uint32_t* elements = frameBufferOf(handle);
    return elements == nullptr ? nullptr : reinterpret_cast<BlockHeader*>(elements) - 1;
}

// A block with room for `capacity` elements, or null.
uint32_t* allocateBlock(uint32_t capacity) {
    if (capacity > kMostElements) return nullptr;
    void* memory = platform::allocVecTaskPooled(static_cast<uint32_t>(sizeof(BlockHeader)) + capacity * kElementBytes);
    if (memory == nullptr) return nullptr;
    auto* header = new (memory) BlockHeader{capacity, 0, {0, 0}};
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
    if (BlockHeader* header = headerOf(handle)) platform::freeVecTaskPooled(header);
    handle->frameBuffer = 0;
}

bool frameBufferForFirstWrite(StreamHandle* handle, uint32_t elements) {
    if (BlockHeader* header = headerOf(handle)) {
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
    BlockHeader* header = headerOf(handle);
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
        header = headerOf(handle);
    }
    header->roomNeeded = 1;
    return true;
}
