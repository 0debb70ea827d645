// exec.library: memory, tasks, Forbid, semaphores, the debug output and the
// library list with OpenLibrary, CloseLibrary and RemLibrary. A name not in
// the list is built if it is one of the built-in libraries, and otherwise
// loaded from the library directory.
#pragma once

#include <string>

#include "abi/exec_types.h"
#include "sim/exec/built_in_libraries.h"
#include "sim/exec/debug_log.h"
#include "sim/exec/forbid.h"
#include "sim/exec/internal_memory.h"
#include "sim/exec/library_stats.h"
#include "sim/exec/memory.h"
#include "sim/exec/semaphores.h"
#include "sim/exec/tasks.h"
#include "sim/loader/image_loader.h"
#include "sim/system.h"

namespace sim::exec {

class ExecLibrary {
public:
    // Builds exec's base; `config` is read for the library directory, the
    // debug echo and the system attributes.
    explicit ExecLibrary(const BootConfig& config);
    ExecLibrary(const ExecLibrary&) = delete;
    ExecLibrary& operator=(const ExecLibrary&) = delete;

    abi::Library* base() const { return base_; }

    // Registers a built-in library; it is built and listed at once unless
    // it is disk-based or not present.
    void addBuiltIn(BuiltIn builtIn);

    // The library operations, as the vectors perform them.
    abi::Library* openLibrary(const char* name, uint32_t version);
    void closeLibrary(abi::Library* base);
    uint32_t removeLibrary(abi::Library* base);
    abi::Library* findLibrary(const char* name);
    // Changes a built-in library's availability or version from now on.
    void setLibrary(const char* name, LibrarySpec spec);
    // Adds a built library to the list (under Forbid) and counts the load.
    void addLibrary(abi::Library* base);
    // The library of that name in the list; the caller holds Forbid.
    abi::Library* listed(const char* name) const;

    // The system-attribute query (NewGetSystemAttrsA): the bytes stored.
    uint32_t systemAttribute(void* buffer, uint32_t size, uint32_t attribute) const;

    InternalMemory& internalMemory() { return internalMemory_; }
    Tasks& tasks() { return tasks_; }
    Forbid& forbid() { return forbid_; }
    MemoryImpl& memory() { return memory_; }
    Semaphores& semaphores() { return semaphores_; }
    DebugLogImpl& debug() { return debug_; }
    const LibraryStatsTable& stats() const { return stats_; }
    LibraryStatsTable& stats() { return stats_; }
    const loader::ImageLoader& loader() const { return loader_; }

private:
    abi::Library* build(BuiltIn& builtIn);
    abi::Library* findOrMake(const char* name);
    void unloadSegment(uint32_t segList);

    uint32_t altivecAnswer_;
    uint32_t altivecWord_;
    InternalMemory internalMemory_;  // declared first: goes last
    Tasks tasks_{internalMemory_};
    Forbid forbid_;
    MemoryImpl memory_{tasks_};
    Semaphores semaphores_{forbid_};
    DebugLogImpl debug_;
    LibraryStatsTable stats_;
    abi::List libraries_{};
    abi::Library* base_ = nullptr;
    BuiltInLibraries builtIns_;
    loader::ImageLoader loader_;  // declared last: unloads the images first
};

}  // namespace sim::exec
