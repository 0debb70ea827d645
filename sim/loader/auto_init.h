// A resident tag's automatic initialisation: allocate the base, build the
// jump table from the vector array, run the structure-initialisation data
// on the base and call the start-up routine.
#pragma once

#include <cstdint>

#include "abi/exec_types.h"
#include "sim/system.h"

namespace sim::loader {

// The base the start-up routine answered, or null (the routine then freed
// the base itself, or the tables were unusable and nothing was allocated).
abi::Library* initResident(System::Impl& system, const abi::Resident& tag, uint32_t segList);

}  // namespace sim::loader
