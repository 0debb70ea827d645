/*
 * Answers which loaded region holds an address and what may be done there; the queries all rest on
 * find, so an address in no region gives 0 or false.
 */
#include "sim/loader/image_regions.h"

#include <algorithm>
#include <cstring>

#include "abi/byteorder.h"

namespace sim::loader {

// Kept in address order (the loaders add them so), for a binary search.
void ImageRegions::add(const void* start, size_t size, bool executable, bool cleared) {
    if (size == 0) return;
    regions_.push_back({static_cast<const unsigned char*>(start), size, executable, cleared});
    // Sorts only when the new region starts below the one before it.
    if (regions_.size() > 1 && regions_.back().start < regions_[regions_.size() - 2].start) {
        std::sort(regions_.begin(), regions_.end(), [](const Region& a, const Region& b) { return a.start < b.start; });
    }
}

const ImageRegions::Region* ImageRegions::find(uint32_t address) const {
    // The last region that starts at or before the address.
    auto after = std::upper_bound(regions_.begin(), regions_.end(), address,
                                  [](uint32_t a, const Region& region) { return a < abi::addressOf(region.start); });
    if (after == regions_.begin()) return nullptr;
    const Region& region = *(after - 1);
    // The subtraction cannot wrap, as the region starts at or before the address: 0x20 bytes at
    // 0x1000 hold 0x101F but not 0x1020.
    return address - abi::addressOf(region.start) < region.size ? &region : nullptr;
}

size_t ImageRegions::room(uint32_t address) const {
    const Region* region = find(address);
    return region == nullptr ? 0 : region->size - (address - abi::addressOf(region->start));
}

bool ImageRegions::holdsCode(uint32_t address) const {
    const Region* region = find(address);
    // Alignment alone is not enough: with alignment 4 and 0x12 bytes at 0x1000, 0x1010 is aligned
    // but has only 2 bytes left.
    return region != nullptr && region->executable && !region->cleared && address % codeAlignment_ == 0 && room(address) >= codeAlignment_;
}

bool ImageRegions::holdsText(uint32_t address) const {
    const size_t size = room(address);
    return size > 0 && std::memchr(abi::pointerAt<const void>(address), 0, size) != nullptr;
}

}  // namespace sim::loader
