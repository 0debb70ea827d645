/*
 * Collects slot entries by offset, starting from the four standard vectors, and hands the finished
 * array to makeLibrary. Slot n sits at index n - 1.
 */
#include "sim/exec/library_vectors.h"

#include "abi/registers.h"
#include "sim/emulation/direct_call.h"

namespace sim {

LibraryVectors::LibraryVectors() : slots_(standardLibraryVectors()) {}

LibraryVectors& LibraryVectors::reach(int32_t offset) {
    const auto slot = static_cast<size_t>(abi::slotNumber(offset));
    // Reaching slot 7 from 4 adds slots 5 to 7 as unimplemented; a slot that exists already
    // changes nothing.
    if (slots_.size() < slot) slots_.resize(slot, abi::functionAddress(unimplementedEntry));
    return *this;
}

LibraryVectors& LibraryVectors::place(int32_t offset, uint32_t entry) {
    // Grows the array first, so the index below exists.
    reach(offset);
    slots_[static_cast<size_t>(abi::slotNumber(offset)) - 1] = entry;
    return *this;
}

std::vector<uint32_t> LibraryVectors::array() const {
    std::vector<uint32_t> vectors = slots_;
    vectors.push_back(abi::kVectorsEnd);
    return vectors;
}

abi::Library* buildLibrary(exec::ExecLibrary& exec, const char* name, const LibrarySpec& spec,
                           const LibraryVectors& vectors, void* context) {
    return makeLibrary(exec, name, spec, vectors.array(), sizeof(abi::Library) + 4, context, vectors.nativeOffsets());
}

}  // namespace sim
