/*
 * Takes a resident tag to a finished library base: tables are read and checked first, then memory
 * is taken, the base built in it, and the image's start-up routine called last.
 */
#include "sim/loader/auto_init.h"

#include "sim/exec/exec_library.h"
#include "sim/loader/auto_init_tables.h"

namespace sim::loader {

abi::Library* initResident(exec::ExecLibrary& exec, const abi::Resident& tag, const ImageRegions& regions,
                           uint32_t segList, std::string& refusal) {
    AutoInitTables tables;
    if (!readAutoInit(tag, regions, tables, refusal)) return nullptr;
    // The library frees this itself with FreeMem(base - lib_NegSize, lib_NegSize + lib_PosSize).
    void* memory = exec.memory().allocate(tables.baseSize(), abi::MEMF_PUBLIC | abi::MEMF_CLEAR,
                                          exec::BlockKind::AllocMem);
    if (memory == nullptr) {
        refusal = "no memory for the library's base";
        return nullptr;
    }
    abi::Library* base = buildBase(tables, memory, regions, refusal);
    if (base == nullptr) {
        // The size must match the allocation's, because release checks it for AllocMem blocks.
        exec.memory().release(memory, tables.baseSize(), exec::BlockKind::AllocMem);
        return nullptr;
    }
    if (tables.initRoutine == 0u) return base;
    auto* routine = abi::pointerAt<abi::LibraryInitRoutine>(tables.initRoutine);
    // A null answer here leaves `refusal` as it was, so ImageLoader::load unloads the segment
    // without reporting a refusal.
    return abi::pointerAt<abi::Library>(routine(abi::addressOf(base), segList, abi::addressOf(exec.base())));
}

}  // namespace sim::loader
