#include "stream/frame_buffer.h"

#include <cstring>

#include "platform/exec_calls.h"
#include "stream/handle_access.h"

namespace {
void* allocateElements(uint32_t elements) {
    return platform::allocVecTaskPooled(elements * static_cast<uint32_t>(sizeof(uint32_t)));
}
}  // namespace

void releaseFrameBuffer(StreamHandle* handle) {
    if (uint32_t* buffer = frameBufferOf(handle)) platform::freeVecTaskPooled(buffer);
    handle->frameBuffer = 0;
}

bool allocateFrameBuffer(StreamHandle* handle, uint32_t elements) {
    releaseFrameBuffer(handle);
    void* memory = allocateElements(elements);
    handle->frameBuffer = abi::addressOf(memory);
    return memory != nullptr;
}

bool extendFrameBuffer(StreamHandle* handle, uint32_t from, uint32_t kept, uint32_t elements) {
    void* memory = allocateElements(elements);
    if (memory != nullptr) std::memcpy(memory, frameBufferOf(handle) + from, kept * sizeof(uint32_t));
    releaseFrameBuffer(handle);
    handle->frameBuffer = abi::addressOf(memory);
    return memory != nullptr;
}
