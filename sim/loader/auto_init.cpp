#include "sim/loader/auto_init.h"

#include "abi/registers.h"

#include "sim/exec/init_struct.h"
#include "sim/exec/exec_library.h"
#include "sim/exec/jump_table.h"

namespace sim::loader {

namespace {
// More vectors than any library has: an array without its end marker.
constexpr size_t kMaxVectors = 4096;
}  // namespace

abi::Library* initResident(exec::ExecLibrary& exec, const abi::Resident& tag, uint32_t segList, std::string& refusal) {
    if (tag.rt_Type != abi::NT_LIBRARY) return refusal = "the resident tag is not a library's", nullptr;
    if ((tag.rt_Flags & abi::RTF_PPC) == 0) return refusal = "the resident tag is not PowerPC code", nullptr;
    if ((tag.rt_Flags & abi::RTF_AUTOINIT) == 0 || tag.rt_Init == 0u) {
        return refusal = "the resident tag does not initialise automatically", nullptr;
    }
    const auto& table = *abi::pointerAt<const abi::AutoInitTable>(tag.rt_Init);
    uint32_t positiveSize = table.positiveSize;
    if (positiveSize < sizeof(abi::Library) || positiveSize > 0xFFFF || table.vectors == 0u) {
        return refusal = "unusable automatic-initialisation table", nullptr;
    }
    const auto* vectors = abi::pointerAt<const abi::Be32>(table.vectors);
    // Without the marker the entries would be 68k code, which this system
    // cannot run.
    if (vectors[0].get() != abi::kVectorsNative) return refusal = "the vector array is not native", nullptr;
    std::vector<uint32_t> entries = exec::vectorEntriesBig(vectors, kMaxVectors);
    if (entries.empty()) return refusal = "the vector array has no end", nullptr;

    uint16_t negativeSize = exec::negativeSizeFor(entries.size());
    // The library frees this itself with FreeMem(base - lib_NegSize, lib_NegSize + lib_PosSize).
    auto* memory = static_cast<unsigned char*>(exec.memory().allocate(
        negativeSize + positiveSize, abi::MEMF_PUBLIC | abi::MEMF_CLEAR, exec::BlockKind::AllocMem));
    if (memory == nullptr) return nullptr;
    auto* base = reinterpret_cast<abi::Library*>(memory + negativeSize);
    exec::writeJumpTable(base, entries);
    base->lib_NegSize = negativeSize;
    base->lib_PosSize = static_cast<uint16_t>(positiveSize);
    if (table.structInit != 0u && !exec::initStruct(abi::pointerAt<const void>(table.structInit), base, 0)) {
        exec.memory().release(memory, negativeSize + positiveSize, exec::BlockKind::AllocMem);
        return refusal = "the structure initialisation failed", nullptr;
    }

    if (table.initRoutine == 0u) return base;
    auto* routine = abi::pointerAt<abi::LibraryInitRoutine>(table.initRoutine);
    return abi::pointerAt<abi::Library>(routine(abi::addressOf(base), segList, abi::addressOf(exec.base())));
}

}  // namespace sim::loader
