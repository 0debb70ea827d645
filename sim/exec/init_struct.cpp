#include "sim/exec/init_struct.h"

#include <cstring>

#include "abi/byteorder.h"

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

// The table's bytes, each read checked against its end.
class TableReader {
public:
    TableReader(const void* table, size_t size) : start_(static_cast<const unsigned char*>(table)), size_(size) {}

    bool has(size_t count) const { return at_ <= size_ && count <= size_ - at_; }
    const unsigned char* here() const { return start_ + at_; }
    void skip(size_t count) { at_ += count; }
    // Words and longs, and every command, start on an even address.
    void alignEven() { at_ += abi::addressOf(here()) & 1; }

private:
    const unsigned char* start_;
    size_t size_;
    size_t at_ = 0;
};
}  // namespace

bool initStruct(const void* table, size_t tableSize, void* memory, uint32_t size) {
    auto* target = static_cast<unsigned char*>(memory);
    TableReader p(table, tableSize);
    size_t destination = 0;  // copy and repeat go on from the last value written
    while (true) {
        if (!p.has(1)) return false;
        const uint8_t command = *p.here();
        if (command == 0) return true;
        const size_t width = valueSize(command);
        if (width == 0) return false;
        const size_t count = (command & kCountMask) + 1u;
        const auto form = static_cast<Destination>(command >> 6);
        switch (form) {
            case kCopy:
            case kRepeat: p.skip(1); break;
            case kOffsetByte:
                if (!p.has(2)) return false;
                destination = p.here()[1], p.skip(2);
                break;
            case kOffset24:
                if (!p.has(4)) return false;
                destination = (size_t{p.here()[1]} << 16) | (p.here()[2] << 8) | p.here()[3], p.skip(4);
                break;
        }
        if (width > 1) p.alignEven();
        const size_t valueBytes = form == kRepeat ? width : width * count;
        if (!p.has(valueBytes) || destination > size || width * count > size - destination) return false;
        // Values are big-endian in the table and in the record: copied as bytes.
        if (form == kRepeat) {
            for (size_t i = 0; i < count; ++i, destination += width) std::memcpy(target + destination, p.here(), width);
        } else {
            std::memcpy(target + destination, p.here(), valueBytes);
            destination += valueBytes;
        }
        p.skip(valueBytes);
        p.alignEven();
    }
}

}  // namespace sim::exec
