// Building blocks of the image's tables, which the loader reads byte by
// byte: big-endian constants and 32-bit big-endian addresses at any offset.
// On a big-endian target an address is a plain pointer that the loader
// relocates, so the tables are constant data. On i386 the address bytes
// must be swapped, which a relocation cannot do: there the tables are
// filled in by the image's initialisation at load time, which runs before
// the loader looks for the resident tag.
#pragma once

#include <cstddef>
#include <cstdint>

#include "abi/byteorder.h"
#include "abi/exec_types.h"
#include "abi/registers.h"

namespace image {

template <size_t N>
struct BigBytes {
    uint8_t bytes[N];
};
constexpr BigBytes<2> big16(uint16_t v) { return {{uint8_t(v >> 8), uint8_t(v)}}; }
constexpr BigBytes<4> big32(uint32_t v) {
    return {{uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}};
}

#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
struct [[gnu::packed]] Address {
    union {
        const void* data;
        abi::RegisterEntry entry;
        abi::LibraryInitRoutine* routine;
    };
    constexpr Address(const void* p) : data(p) {}                  // NOLINT
    constexpr Address(abi::RegisterEntry f) : entry(f) {}          // NOLINT
    constexpr Address(abi::LibraryInitRoutine* f) : routine(f) {}  // NOLINT
};
#else
struct Address {
    abi::Be32 value;
    Address(const void* p) : value(abi::addressOf(p)) {}  // NOLINT
    Address(abi::RegisterEntry f) : Address(reinterpret_cast<const void*>(f)) {}  // NOLINT
    Address(abi::LibraryInitRoutine* f) : Address(reinterpret_cast<const void*>(f)) {}  // NOLINT
};
#endif
static_assert(sizeof(Address) == 4 && alignof(Address) == 1);

}  // namespace image

// Constant data on big-endian targets; checked there by the compiler.
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
#define IMAGE_TABLE constinit
#else
#define IMAGE_TABLE
#endif
