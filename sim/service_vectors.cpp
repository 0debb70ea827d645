#include "sim/service_vectors.h"

#include "abi/registers.h"

namespace sim {
namespace {

uint32_t unassignedEntry(abi::Registers&) { return 0; }

}  // namespace

ServiceVectors::ServiceVectors() : slots_(standardLibraryVectors()) {}

ServiceVectors& ServiceVectors::set(int32_t offset, uint32_t entry) {
    const auto slot = static_cast<size_t>(-offset / abi::kSlotSize);  // 1-based
    if (slots_.size() < slot) slots_.resize(slot, entryAddress(unassignedEntry));
    slots_[slot - 1] = entry;
    return *this;
}

std::vector<uint32_t> ServiceVectors::array() const {
    std::vector<uint32_t> vectors = slots_;
    vectors.push_back(abi::kVectorsEnd);
    return vectors;
}

abi::Library* buildServiceLibrary(System& system, const char* name, const LibrarySpec& spec,
                                  const ServiceVectors& vectors, void* context) {
    return makeSystemLibrary(system, name, spec, vectors.array(), sizeof(abi::Library) + 4, context);
}

}  // namespace sim
