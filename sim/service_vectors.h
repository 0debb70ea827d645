// The vector array of a service library, built slot by slot: the four
// standard vectors first, then the library's own entries at the offsets
// their declarations name. Slots a library leaves unassigned are
// unimplemented: calling one is misuse.
#pragma once

#include <cstdint>
#include <vector>

#include "abi/exec_types.h"
#include "sim/services.h"

namespace sim {

class ServiceVectors {
public:
    ServiceVectors();
    // Operation `Op` implemented by `F` (see sim::entry).
    template <class Op, auto F>
    ServiceVectors& set() {
        return place(Op::offset, abi::functionAddress(&entry<Op, F>));
    }
    // Native operation `Op`.
    template <class Op>
    ServiceVectors& setNative(typename Op::Function* function) {
        natives_.push_back(Op::offset);
        return place(Op::offset, abi::functionAddress(function));
    }
    // Slots up to `offset` exist (unimplemented unless set).
    ServiceVectors& reach(int32_t offset);

    // The array for makeSystemLibrary, ended with abi::kVectorsEnd.
    std::vector<uint32_t> array() const;
    const std::vector<int32_t>& nativeOffsets() const { return natives_; }

private:
    ServiceVectors& place(int32_t offset, uint32_t entry);

    std::vector<uint32_t> slots_;
    std::vector<int32_t> natives_;
};

// Builds a service library with no state beyond its context: the header,
// the jump table from `vectors` and `context` in the word after the header.
abi::Library* buildServiceLibrary(System& system, const char* name, const LibrarySpec& spec,
                                  const ServiceVectors& vectors, void* context);

}  // namespace sim
