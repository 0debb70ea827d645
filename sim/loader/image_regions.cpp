#include "sim/loader/image_regions.h"

#include <cstring>

#include "abi/byteorder.h"

namespace sim::loader {

void ImageRegions::add(const void* start, size_t size, bool executable) {
    if (size > 0) regions_.push_back({static_cast<const unsigned char*>(start), size, executable});
}

const ImageRegions::Region* ImageRegions::find(uint32_t address) const {
    for (const Region& region : regions_) {
        const uint32_t start = abi::addressOf(region.start);
        if (address >= start && address - start < region.size) return &region;
    }
    return nullptr;
}

size_t ImageRegions::room(uint32_t address) const {
    const Region* region = find(address);
    return region == nullptr ? 0 : region->size - (address - abi::addressOf(region->start));
}

bool ImageRegions::holdsCode(uint32_t address) const {
    const Region* region = find(address);
    return region != nullptr && region->executable && address % codeAlignment_ == 0 && room(address) >= codeAlignment_;
}

bool ImageRegions::holdsText(uint32_t address) const {
    const size_t size = room(address);
    return size > 0 && std::memchr(abi::pointerAt<const void>(address), 0, size) != nullptr;
}

}  // namespace sim::loader
