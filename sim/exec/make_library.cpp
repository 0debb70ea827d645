/*
 * Builds a library in one block of internal memory: the jump table below the base, the header and
 * private data above it. makeLibrary stores the context right after the header, where
 * libraryContext reads it back for entries that want it; the standard vectors supply Open, Close,
 * Expunge and Reserved.
 */
#include "sim/exec/make_library.h"

#include <cassert>

#include "abi/operations.h"
#include "sim/exec/exec_library.h"
#include "sim/exec/jump_table.h"

namespace sim {

namespace {
constexpr size_t kContextOffset = sizeof(abi::Library);

abi::Library* standardOpen(abi::Library* base, uint32_t) {
    base->lib_OpenCnt += 1;
    return base;
}

uint32_t standardClose(abi::Library* base) {
    // Stops at 0, so a surplus Close cannot wrap the count.
    if (base->lib_OpenCnt > 0) base->lib_OpenCnt -= 1;
    return 0;
}

// As the answer to Expunge, 0 tells removeLibrary there is no segment to unload, so the base
// stays.
uint32_t standardNothing(abi::Library*) { return 0; }
}  // namespace

abi::Library* makeLibrary(exec::ExecLibrary& exec, const char* name, const LibrarySpec& spec,
                          const std::vector<uint32_t>& vectors, uint32_t positiveSize, void* context,
                          const std::vector<int32_t>& nativeOffsets) {
    assert(positiveSize >= sizeof(abi::Library) + 4);
    std::vector<uint32_t> terminated = vectors;
    // vectorEntries gives nothing without an end marker, so one is added if missing.
    if (terminated.empty() || terminated.back() != abi::kVectorsEnd) terminated.push_back(abi::kVectorsEnd);
    std::vector<uint32_t> entries = exec::vectorEntries(terminated);

    uint16_t negativeSize = exec::negativeSizeFor(entries.size());
    auto* memory = static_cast<unsigned char*>(exec.internalMemory().allocate(negativeSize + positiveSize));
    // Five vectors take 30 bytes: the base lies 30 bytes into the block and slot 5 starts at the
    // block's first byte.
    auto* base = reinterpret_cast<abi::Library*>(memory + negativeSize);
    exec::writeJumpTable(base, entries, nativeOffsets);

    base->lib_Node.ln_Type = abi::NT_LIBRARY;
    // Copied, so the caller's name need not outlive the call.
    base->lib_Node.ln_Name = exec.internalMemory().copyText(name);
    base->lib_Flags = abi::LIBF_SUMUSED | abi::LIBF_CHANGED;
    base->lib_NegSize = negativeSize;
    base->lib_PosSize = static_cast<uint16_t>(positiveSize);
    base->lib_Version = spec.version;
    base->lib_Revision = spec.revision;
    abi::storeBig32(reinterpret_cast<unsigned char*>(base) + kContextOffset, abi::addressOf(context));
    return base;
}

void* libraryContext(const abi::Library* base) {
    return abi::pointerAt<void>(abi::loadBig32(reinterpret_cast<const unsigned char*>(base) + kContextOffset));
}

std::vector<uint32_t> standardLibraryVectors() {
    return {abi::functionAddress(&entry<abi::op::LibOpen, standardOpen>),
            abi::functionAddress(&entry<abi::op::LibClose, standardClose>),
            abi::functionAddress(&entry<abi::op::LibExpunge, standardNothing>),
            abi::functionAddress(&entry<abi::op::LibReserved, standardNothing>)};
}

}  // namespace sim
