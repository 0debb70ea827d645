// The FrameBuffer's memory: one element per sample instant, from the
// task-pooled vector allocator. Each block begins with a small header that
// keeps what the handle has no field for: how many elements the block has
// room for, and whether the decoding step that last wrote into it needed
// that room for more than one frame. The handle points past the header at
// the elements, which keep the allocator's alignment.
#pragma once

#include <cstdint>

#include "protocol/stream_handle.h"
#include "stream/handle_access.h"

// In front of the elements. Sixteen bytes, so the elements keep the
// alignment the allocator gives the block, which the vector loops that
// pack and copy them run fastest with.
struct FrameBufferHeader {
    uint32_t capacity;    // elements
    uint32_t roomNeeded;  // the step that last wrote here wrote more than one frame
    uint32_t unused[2];
};
static_assert(sizeof(FrameBufferHeader) == 16);

inline FrameBufferHeader* frameBufferHeaderOf(const StreamHandle* handle) {
    uint32_t* elements = frameBufferOf(handle);
    return elements == nullptr ? nullptr : reinterpret_cast<FrameBufferHeader*>(elements) - 1;
}

// Gives the FrameBuffer back, if there is one, and marks it absent.
// frameCount and frameIndex are left to the caller.
void releaseFrameBuffer(StreamHandle* handle);

// Gives the FrameBuffer back and leaves the handle holding no frame
// (frameCount and frameIndex 0): the stream answers -1 until a seek brings
// one.
void dropFrameBuffer(StreamHandle* handle);

// frameBufferForFirstWrite when the FrameBuffer is not simply kept.
bool refitFrameBuffer(StreamHandle* handle, uint32_t elements);

// Room for the first frame a decoding step writes, `elements` long, at the
// FrameBuffer's start. One made for exactly that many elements is kept;
// so is a larger one that the previous step filled with more than one
// frame, since frames missing once usually go missing again. Otherwise the
// FrameBuffer is replaced by one of `elements` elements. On failure the
// handle has none. Answers whether there is one now. Inline for steady
// play, where it is called for every frame and keeps the FrameBuffer.
inline bool frameBufferForFirstWrite(StreamHandle* handle, uint32_t elements) {
    const FrameBufferHeader* header = frameBufferHeaderOf(handle);
    if (header != nullptr && header->capacity == elements && header->roomNeeded == 0) return true;
    return refitFrameBuffer(handle, elements);
}

// Room for `elements` more after the `kept` elements held from element
// `from` on, which then begin the FrameBuffer. When the room is short the
// FrameBuffer is replaced by one at least twice as large, so the writes of
// one step cost time in proportion to what they hold. On failure the
// handle has none (the old one is given back either way). Answers whether
// there is one now.
bool frameBufferForFurtherWrite(StreamHandle* handle, uint32_t from, uint32_t kept, uint32_t elements);
