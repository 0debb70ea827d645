// The vector array of a built-in library, built slot by slot: the four
// standard vectors first, then the library's own entries at the offsets
// their declarations name. Slots a library leaves unassigned are
// unimplemented: calling one is misuse.
#pragma once

#include <cstdint>
#include <vector>

#include "abi/exec_types.h"
#include "sim/exec/make_library.h"

namespace sim {

class LibraryVectors {
public:
    LibraryVectors();
    // Operation `Op` implemented by `F` (see sim::entry).
    template <class Op, auto F>
    LibraryVectors& set() {
        return place(Op::offset, abi::functionAddress(&entry<Op, F>));
    }
    // Native operation `Op`.
    template <class Op>
    LibraryVectors& setNative(typename Op::Function* function) {
        natives_.push_back(Op::offset);
        return place(Op::offset, abi::functionAddress(function));
    }
    // Slots up to `offset` exist (unimplemented unless set).
    LibraryVectors& reach(int32_t offset);

    // The array for makeLibrary, ended with abi::kVectorsEnd.
    std::vector<uint32_t> array() const;
    const std::vector<int32_t>& nativeOffsets() const { return natives_; }

private:
    LibraryVectors& place(int32_t offset, uint32_t entry);

    std::vector<uint32_t> slots_;
    std::vector<int32_t> natives_;
};

// Builds a built-in library with no state beyond its context: the header,
// the jump table from `vectors` and `context` in the word after the header.
abi::Library* buildLibrary(exec::ExecLibrary& exec, const char* name, const LibrarySpec& spec,
                           const LibraryVectors& vectors, void* context);

}  // namespace sim
