// Finds an image's resident tag: the big-endian match word 0x4AFC, on an
// even address inside one of the image's loaded regions, followed by a
// pointer to itself.
#pragma once

#include "abi/exec_types.h"
#include "sim/loader/image_regions.h"

namespace sim::loader {

// The loaded segments of the image that dlopen answered `handle` for.
ImageRegions loadedSegments(void* handle);

// The first tag within the regions, or null.
const abi::Resident* findResident(const ImageRegions& regions);

// The first tag within [start, end).
const abi::Resident* scanForResident(const unsigned char* start, const unsigned char* end);

}  // namespace sim::loader
