// Copying packed elements from the FrameBuffer into the host's buffer.
#pragma once

#include <cstdint>

// Copies `count` elements to `to`, which need not be aligned; the two ranges
// do not overlap.
void copyElements(void* to, const uint32_t* from, uint32_t count);
