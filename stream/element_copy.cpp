#include "stream/element_copy.h"

#include <cstring>

namespace {

// A plain loop for the compiler's vectoriser rather than a call to memcpy
// (the file is built with -fno-tree-loop-distribute-patterns, so that GCC
// does not turn it back into one): on PowerPC the C library's memcpy takes
// about 3.6 instructions per element here, the AltiVec loop about 1.1.
void copyAligned(uint32_t* __restrict to, const uint32_t* __restrict from, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) to[i] = from[i];
}

}  // namespace

void copyElements(void* to, const uint32_t* from, uint32_t count) {
    // The vector loop reaches its alignment in whole elements.
    if (reinterpret_cast<uintptr_t>(to) % alignof(uint32_t) != 0) {
        std::memcpy(to, from, count * sizeof(uint32_t));
        return;
    }
    copyAligned(static_cast<uint32_t*>(to), from, count);
}
