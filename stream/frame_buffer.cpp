#include "stream/frame_buffer.h"

#include "platform/exec_calls.h"
#include "stream/handle_access.h"

void releaseFrameBuffer(StreamHandle* handle) {
    if (uint32_t* buffer = frameBufferOf(handle)) platform::freeVecTaskPooled(buffer);
    handle->frameBuffer = 0;
}

bool allocateFrameBuffer(StreamHandle* handle, uint32_t elements) {
    releaseFrameBuffer(handle);
    void* memory = platform::allocVecTaskPooled(elements * static_cast<uint32_t>(sizeof(uint32_t)));
    handle->frameBuffer = abi::addressOf(memory);
    return memory != nullptr;
}
