// The inside of a System: exec's state and the services it built.
#pragma once

#include <memory>
#include <string>

#include "sim/emulation/direct_call.h"
#include "sim/exec/debug_log.h"
#include "sim/exec/forbid.h"
#include "sim/exec/library_stats.h"
#include "sim/exec/memory.h"
#include "sim/exec/semaphores.h"
#include "sim/exec/system_libraries.h"
#include "sim/exec/system_memory.h"
#include "sim/exec/tasks.h"
#include "sim/loader/segments.h"
#include "sim/services.h"
#include "sim/system.h"

namespace sim {

struct System::Impl {
    Impl(System& owner, BootConfig config);
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl();

    // Builds exec's base and the boot-time system libraries.
    void boot();

    // exec's library operations, as the vectors perform them.
    abi::Library* openLibrary(const char* name, uint32_t version);
    void closeLibrary(abi::Library* base);
    uint32_t removeLibrary(abi::Library* base);
    abi::Library* findLibrary(const char* name);
    void setLibrary(const char* name, LibrarySpec spec);
    // Adds a built library to the list (under Forbid) and counts the load.
    void addLibrary(abi::Library* base);

    System& owner;
    BootConfig config;
    std::string libraryDir;

    exec::SystemMemory systemMemory;  // declared first: goes last
    exec::Tasks tasks{systemMemory};
    exec::Forbid forbid;
    exec::MemoryImpl memory{tasks};
    exec::Semaphores semaphores{forbid};
    exec::DebugLogImpl debug;
    exec::LibraryStatsTable stats;
    CallAccount calls;
    abi::List libraries{};
    abi::Library* execBase = nullptr;

    std::unique_ptr<DosService> dosService;
    std::unique_ptr<UtilityService> utilityService;
    std::unique_ptr<KeymapService> keymapService;
    std::unique_ptr<IntuitionService> intuitionService;
    std::unique_ptr<MuimasterService> muimasterService;
    exec::SystemLibraries systemLibraries;

    loader::Segments segments;  // declared last: unloaded first

private:
    abi::Library* buildSystemLibrary(exec::SystemLibrary& library);
    abi::Library* findOrMake(const char* name);
    void unloadSegment(uint32_t segList);
};

// The System that exists now, or null.
System::Impl* runningSystem();

}  // namespace sim
