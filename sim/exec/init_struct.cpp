#include "sim/exec/init_struct.h"

#include <cstring>

#include "abi/exec_types.h"

namespace sim::exec {

namespace {
// Command byte: destination in the top two bits, value size in the next
// two, count - 1 in the low four.
enum Destination : uint8_t { kCopy = 0, kRepeat = 1, kOffsetByte = 2, kOffset24 = 3 };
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

// Words and longs, and every command, start on an even address.
const unsigned char* alignEven(const unsigned char* p) { return p + (abi::addressOf(p) & 1); }
}  // namespace

bool initStruct(const void* table, void* memory, uint32_t size) {
    auto* target = static_cast<unsigned char*>(memory);
    if (size > 0) std::memset(target, 0, size);
    const auto* p = static_cast<const unsigned char*>(table);
    unsigned char* destination = target;  // copy and repeat go on from the last value written
    while (uint8_t command = *p) {
        const size_t width = valueSize(command);
        if (width == 0) return false;
        const size_t count = (command & kCountMask) + 1u;
        const auto form = static_cast<Destination>(command >> 6);
        switch (form) {
            case kCopy:
            case kRepeat: p += 1; break;
            case kOffsetByte: destination = target + p[1], p += 2; break;
            case kOffset24: destination = target + ((p[1] << 16) | (p[2] << 8) | p[3]), p += 4; break;
        }
        if (width > 1) p = alignEven(p);
        // Values are big-endian in the table and in the record: copied as bytes.
        if (form == kRepeat) {
            for (size_t i = 0; i < count; ++i, destination += width) std::memcpy(destination, p, width);
            p += width;
        } else {
            std::memcpy(destination, p, width * count);
            destination += width * count;
            p += width * count;
        }
        p = alignEven(p);
    }
    return true;
}

}  // namespace sim::exec
