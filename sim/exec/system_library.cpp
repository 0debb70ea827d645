// Construction of the simulated system's own libraries.
#include <cassert>

#include "sim/exec/library_builder.h"
#include "sim/exec/system_impl.h"
#include "sim/services.h"

namespace sim {

namespace {
// The context address takes the four bytes right after the Library structure.
constexpr size_t kContextOffset = sizeof(abi::Library);

// The library vectors find their base in register a6.
abi::Library* baseOf(const abi::Registers& regs) { return abi::pointerAt<abi::Library>(regs.a[6]); }

uint32_t standardOpen(abi::Registers& regs) {
    abi::Library* base = baseOf(regs);
    base->lib_OpenCnt += 1;
    return abi::addressOf(base);
}

// A close with the count already at zero leaves it there. The zero answered is exec's convention
// for having no segment list to unload.
uint32_t standardClose(abi::Registers& regs) {
    abi::Library* base = baseOf(regs);
    if (base->lib_OpenCnt > 0) base->lib_OpenCnt -= 1;
    return 0;
}

uint32_t standardNothing(abi::Registers&) { return 0; }
}  // namespace

// One block holds both halves of the library: the jump table below the base, the structure and the
// context address from the base upwards. With a negative size of 24 and a positive size of 40, the
// block is 64 bytes and the base lies 24 bytes into it.
abi::Library* makeSystemLibrary(System& system, const char* name, const LibrarySpec& spec,
                                const std::vector<uint32_t>& vectors, uint32_t positiveSize,
                                void* context) {
    assert(positiveSize >= sizeof(abi::Library) + 4);
    std::vector<uint32_t> terminated = vectors;
    // Callers may leave out the end marker; it is added here, and one already present is not
    // doubled.
    if (terminated.empty() || terminated.back() != abi::kVectorsEnd) terminated.push_back(abi::kVectorsEnd);
    std::vector<uint32_t> entries = exec::vectorEntries(terminated);

    uint16_t negativeSize = exec::negativeSizeFor(entries.size());
    auto* memory = static_cast<unsigned char*>(system.impl().systemMemory.allocate(negativeSize + positiveSize));
    auto* base = reinterpret_cast<abi::Library*>(memory + negativeSize);
    exec::writeJumpTable(base, entries);

    base->lib_Node.ln_Type = abi::NT_LIBRARY;
    // The node keeps a copy, so the caller's name need not outlive this call.
    base->lib_Node.ln_Name = system.impl().systemMemory.copyText(name);
    base->lib_Flags = abi::LIBF_SUMUSED | abi::LIBF_CHANGED;
    base->lib_NegSize = negativeSize;
    base->lib_PosSize = static_cast<uint16_t>(positiveSize);
    base->lib_Version = spec.version;
    base->lib_Revision = spec.revision;
    // Stored as a big-endian 32-bit address, which libraryContext reads back from the same offset.
    abi::storeBig32(reinterpret_cast<unsigned char*>(base) + kContextOffset, abi::addressOf(context));
    return base;
}

// Meaningful only for a base laid out by makeSystemLibrary; in another library these bytes hold
// its own data.
void* libraryContext(const abi::Library* base) {
    return abi::pointerAt<void>(abi::loadBig32(reinterpret_cast<const unsigned char*>(base) + kContextOffset));
}

// Slot order matters: Open, Close, Expunge and the reserved vector, as in every exec library.
std::vector<uint32_t> standardLibraryVectors() {
    return {entryAddress(standardOpen), entryAddress(standardClose), entryAddress(standardNothing),
            entryAddress(standardNothing)};
}

}  // namespace sim
