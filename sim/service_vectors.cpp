/*
 * Collects entry addresses for a library's jump table and passes them, with an end mark, to
 * makeSystemLibrary.
 */
#include "sim/service_vectors.h"

#include "abi/registers.h"

namespace sim {

ServiceVectors::ServiceVectors() : slots_(standardLibraryVectors()) {}

ServiceVectors& ServiceVectors::reach(int32_t offset) {
    const auto slot = static_cast<size_t>(abi::slotNumber(offset));
    // Only ever grows, so entries can be set in any order: from four slots, reaching slot 6 adds 5
    // and 6 as unimplemented.
    if (slots_.size() < slot) slots_.resize(slot, abi::functionAddress(unimplementedEntry));
    return *this;
}

ServiceVectors& ServiceVectors::place(int32_t offset, uint32_t entry) {
    reach(offset);
    // Slot numbers start at 1, indexes at 0.
    slots_[static_cast<size_t>(abi::slotNumber(offset)) - 1] = entry;
    return *this;
}

std::vector<uint32_t> ServiceVectors::array() const {
    std::vector<uint32_t> vectors = slots_;
    vectors.push_back(abi::kVectorsEnd);
    return vectors;
}

abi::Library* buildServiceLibrary(System& system, const char* name, const LibrarySpec& spec,
                                  const ServiceVectors& vectors, void* context) {
    // The 4 extra bytes hold the context word.
    return makeSystemLibrary(system, name, spec, vectors.array(), sizeof(abi::Library) + 4, context,
                             vectors.nativeOffsets());
}

}  // namespace sim
