// The vector array of a service library, built slot by slot: the four
// standard vectors first, then the library's own entries at their offsets.
// Slots a library leaves unassigned answer 0 and do nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "abi/exec_types.h"
#include "sim/services.h"

namespace sim {

class ServiceVectors {
public:
    ServiceVectors();
    // The entry (register-convention or native) for the slot at `offset`.
    ServiceVectors& set(int32_t offset, uint32_t entry);
    // The array for makeSystemLibrary, ended with abi::kVectorsEnd.
    std::vector<uint32_t> array() const;

private:
    std::vector<uint32_t> slots_;
};

// Builds a service library with no state beyond its context: the header,
// the jump table from `vectors` and `context` in the word after the header.
abi::Library* buildServiceLibrary(System& system, const char* name, const LibrarySpec& spec,
                                  const ServiceVectors& vectors, void* context);

}  // namespace sim
