// A resident tag's automatic initialisation: allocate the base, build the
// jump table from the vector array, run the structure-initialisation data
// on the base and call the start-up routine (see auto_init_tables.h for
// what is checked first).
#pragma once

#include <cstdint>
#include <string>

#include "abi/exec_types.h"
#include "sim/loader/image_regions.h"

namespace sim::exec {
class ExecLibrary;
}

namespace sim::loader {

// The base the start-up routine answered, or null: the routine then freed
// the base itself, or the tag or its tables were unusable (`refusal` says
// why) and nothing stays allocated.
abi::Library* initResident(exec::ExecLibrary& exec, const abi::Resident& tag, const ImageRegions& regions,
                           uint32_t segList, std::string& refusal);

}  // namespace sim::loader
