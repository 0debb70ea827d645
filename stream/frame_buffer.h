// The FrameBuffer's memory: one element per sample instant, from the
// task-pooled vector allocator.
#pragma once

#include <cstdint>

#include "stream/stream_handle.h"

// Gives the FrameBuffer back, if there is one, and marks it absent.
// frameCount and frameIndex are left to the caller.
void releaseFrameBuffer(StreamHandle* handle);

// Replaces the FrameBuffer with one of `elements` elements; on failure the
// handle has none. Answers whether there is one now.
bool allocateFrameBuffer(StreamHandle* handle, uint32_t elements);

// Replaces the FrameBuffer with one of `elements` elements that begins with
// the `kept` elements the old one holds from element `from` on; on failure
// the handle has none (the old one is given back either way). Answers
// whether there is one now.
bool extendFrameBuffer(StreamHandle* handle, uint32_t from, uint32_t kept, uint32_t elements);
