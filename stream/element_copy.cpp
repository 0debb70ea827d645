#include "stream/element_copy.h"

#include <cstddef>
#include <cstring>

namespace {

// A plain loop for the compiler's vectoriser rather than a call to memcpy
// (the file is built with -fno-tree-loop-distribute-patterns, so that GCC
// does not turn it back into one): on PowerPC the C library's memcpy takes
// about 3.6 instructions per element here, the AltiVec loop about one, or
// half of one when both ends are aligned to the vector size and no
// realignment is needed.
template <size_t Alignment>
void copyLoop(void* to, const uint32_t* from, uint32_t count) {
    auto* __restrict out = static_cast<uint32_t*>(__builtin_assume_aligned(to, Alignment));
    const auto* __restrict in = static_cast<const uint32_t*>(__builtin_assume_aligned(from, Alignment));
#pragma GCC unroll 4
    for (uint32_t i = 0; i < count; ++i) out[i] = in[i];
}

constexpr size_t kVectorBytes = 16;

}  // namespace

void copyElements(void* to, const uint32_t* from, uint32_t count) {
    const uintptr_t ends = reinterpret_cast<uintptr_t>(to) | reinterpret_cast<uintptr_t>(from);
    if (ends % kVectorBytes == 0) {
        copyLoop<kVectorBytes>(to, from, count);
    } else if (reinterpret_cast<uintptr_t>(to) % alignof(uint32_t) == 0) {
        copyLoop<alignof(uint32_t)>(to, from, count);
    } else {
        // The vector loop reaches its alignment in whole elements.
        std::memcpy(to, from, count * sizeof(uint32_t));
    }
}
