// A resident tag's automatic initialisation: allocate the base, build the
// jump table from the vector array, run the structure-initialisation data
// on the base and call the start-up routine.
#pragma once

#include <cstdint>
#include <string>

#include "abi/exec_types.h"

namespace sim::exec {
class ExecLibrary;
}

namespace sim::loader {

// The base the start-up routine answered, or null: the routine then freed
// the base itself, or the tag or its tables were unusable (`refusal` says
// why) and nothing stays allocated.
abi::Library* initResident(exec::ExecLibrary& exec, const abi::Resident& tag, uint32_t segList, std::string& refusal);

}  // namespace sim::loader
