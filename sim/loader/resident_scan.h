// Finds an image's resident tag: the big-endian match word 0x4AFC, on an
// even address inside one of the object's loaded segments, followed by a
// pointer to itself.
#pragma once

#include "abi/exec_types.h"

namespace sim::loader {

// `handle` is what dlopen answered for the image. Null when none is found.
const abi::Resident* findResident(void* handle);

// The first tag within [start, end).
const abi::Resident* scanForResident(const unsigned char* start, const unsigned char* end);

}  // namespace sim::loader
