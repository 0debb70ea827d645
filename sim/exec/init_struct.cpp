#include "sim/exec/init_struct.h"

#include <cstring>

#include "abi/exec_types.h"

namespace sim::exec {

namespace {
constexpr uint8_t kDestinationMask = 0xC0;
constexpr uint8_t kOffsetByte = 0x80;  // destination: one-byte offset
constexpr uint8_t kSizeMask = 0x30;
constexpr uint8_t kCountMask = 0x0F;

// Bytes per value for the size bits, 0 for the one that has no meaning.
size_t valueSize(uint8_t command) {
    switch (command & kSizeMask) {
        case 0x00: return 4;
        case 0x10: return 2;
        case 0x20: return 1;
        default: return 0;
    }
}

const unsigned char* alignEven(const unsigned char* p, const unsigned char* start) {
    return start + ((p - start + 1) & ~std::ptrdiff_t{1});
}
}  // namespace

bool initStruct(const void* table, void* memory, uint32_t size) {
    auto* target = static_cast<unsigned char*>(memory);
    if (size > 0) std::memset(target, 0, size);
    const auto* start = static_cast<const unsigned char*>(table);
    const unsigned char* p = start;
    while (uint8_t command = *p) {
        size_t width = valueSize(command);
        if ((command & kDestinationMask) != kOffsetByte || width == 0) return false;
        size_t count = (command & kCountMask) + 1u;
        unsigned char* destination = target + p[1];
        p += 2;
        // Values are big-endian in the table and in the record: copied as bytes.
        std::memcpy(destination, p, width * count);
        p = alignEven(p + width * count, start);
    }
    return true;
}

}  // namespace sim::exec
