// An image file brought into memory the way the target's platform loader
// takes it: on PowerPC the relocatable object, read and relocated by the
// simulated loader itself; on i386 a shared object through the dynamic
// loader, so that sanitizers, valgrind and debuggers see it.
#pragma once

#include <memory>
#include <string>

#include "abi/exec_types.h"
#include "sim/loader/image_regions.h"
#include "sim/loader/segments.h"

namespace sim::loader {

struct ImageFile {
    std::unique_ptr<LoadedCode> code;           // null when refused
    ImageRegions regions;                       // where it lies, while `code` is loaded
    const abi::Resident* resident = nullptr;    // its resident tag, if it has one
    std::string refusal;                        // why it was refused, one line
};

// The image must be native code of the system: a global __abox__ that is 1.
ImageFile openImageFile(const std::string& path);

}  // namespace sim::loader
