// A resident tag's automatic-initialisation tables, read and checked
// against the loaded image without running any of its code: every
// address they hold must lie, with all the bytes read or run there, inside
// the image (code in an executable region), and the structure
// initialisation writes only inside the base.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "abi/exec_types.h"
#include "sim/loader/image_regions.h"

namespace sim::loader {

struct AutoInitTables {
    uint32_t positiveSize = 0;
    std::vector<uint32_t> entries;  // the vectors, in slot order
    const void* structInit = nullptr;
    size_t structInitRoom = 0;  // bytes from structInit to its region's end
    uint32_t initRoutine = 0;

    uint16_t negativeSize() const;
    // What the base takes: negative plus positive size.
    uint32_t baseSize() const { return negativeSize() + positiveSize; }
};

// False, with `refusal` saying why, when the tag or its tables are unusable.
bool readAutoInit(const abi::Resident& tag, const ImageRegions& regions, AutoInitTables& tables,
                  std::string& refusal);

// Builds the base inside `memory`, tables.baseSize() cleared bytes: the jump
// table, the structure initialisation and the sizes. Answers the base, or
// null with `refusal` when the structure initialisation failed or left a
// name outside the image.
abi::Library* buildBase(const AutoInitTables& tables, void* memory, const ImageRegions& regions,
                        std::string& refusal);

}  // namespace sim::loader
