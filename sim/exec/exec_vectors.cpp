#include "sim/exec/exec_vectors.h"

#include "abi/operations.h"
#include "sim/exec/init_struct.h"
#include "sim/exec/system_impl.h"
#include "sim/services.h"

namespace sim::exec {

namespace {
namespace entries {
using Exec = System::Impl;
namespace op = abi::op::exec;

abi::Library* OpenLibrary(Exec* system, const char* name, uint32_t version) {
    return system->openLibrary(name, version);
}
void CloseLibrary(Exec* system, abi::Library* library) { system->closeLibrary(library); }
uint32_t RemLibrary(Exec* system, abi::Library* library) { return system->removeLibrary(library); }

void* AllocMem(Exec* system, uint32_t size, uint32_t flags) {
    return system->memory.allocate(size, flags, BlockKind::AllocMem);
}
void FreeMem(Exec* system, void* memory, uint32_t size) {
    system->memory.release(memory, size, BlockKind::AllocMem);
}
void* AllocTaskPooled(Exec* system, uint32_t size) {
    return system->memory.allocate(size, abi::MEMF_ANY, BlockKind::TaskPooled);
}
void FreeTaskPooled(Exec* system, void* memory, uint32_t size) {
    system->memory.release(memory, size, BlockKind::TaskPooled);
}
void* AllocVecTaskPooled(Exec* system, uint32_t size) {
    return system->memory.allocate(size, abi::MEMF_ANY, BlockKind::VecTaskPooled);
}
void FreeVecTaskPooled(Exec* system, void* memory) { system->memory.release(memory, 0, BlockKind::VecTaskPooled); }

void InitSemaphore(Exec* system, abi::SignalSemaphore* semaphore) { system->semaphores.init(semaphore); }
void ObtainSemaphore(Exec* system, abi::SignalSemaphore* semaphore) {
    system->semaphores.obtain(semaphore, system->tasks.current());
}
void ReleaseSemaphore(Exec* system, abi::SignalSemaphore* semaphore) {
    system->semaphores.release(semaphore, system->tasks.current());
}

void Forbid(Exec* system) { system->forbid.enter(); }
void Permit(Exec* system) { system->forbid.leave(); }

// Only the calling task can be found: no task is looked up by name.
uint32_t FindTask(Exec* system, const char* name) { return name == nullptr ? system->tasks.current() : 0; }

void InitStruct(System*, const void* table, void* memory, uint32_t size) { initStruct(table, memory, size); }

// Answers the number of bytes stored; only the AltiVec attribute is known.
uint32_t NewGetSystemAttrsA(Exec* system, void* buffer, uint32_t size, uint32_t attribute, const abi::TagItem*) {
    const BootConfig& config = system->config;
    if (attribute != abi::SYSTEMINFOTYPE_PPC_ALTIVEC) return 0;
    if (config.altivecAnswer == 4) {
        if (buffer == nullptr || size < 4) return 0;
        abi::storeBig32(buffer, config.altivecWord);
    }
    return config.altivecAnswer;
}

// The debug print, and on i386 the way to the task's EmulHandle.
uint32_t SystemCall(uint32_t execBase, uint32_t number, uint32_t argument) {
    if (number == abi::exec::SystemCallEmulHandle) return abi::addressOf(&emulHandle());
    auto& system = *static_cast<Exec*>(libraryContext(abi::pointerAt<abi::Library>(execBase)));
    if (number == abi::exec::SystemCallDebugPrint) system.debug.write(abi::pointerAt<const char>(argument));
    return 0;
}

}  // namespace entries
}  // namespace

ServiceVectors execVectors() {
    namespace op = abi::op::exec;
    ServiceVectors vectors;
    vectors.reach(abi::exec::SystemCall)
        .set<op::InitStruct, entries::InitStruct>()
        .set<op::Forbid, entries::Forbid>()
        .set<op::Permit, entries::Permit>()
        .set<op::AllocMem, entries::AllocMem>()
        .set<op::FreeMem, entries::FreeMem>()
        .set<op::FindTask, entries::FindTask>()
        .set<op::RemLibrary, entries::RemLibrary>()
        .set<op::CloseLibrary, entries::CloseLibrary>()
        .set<op::OpenLibrary, entries::OpenLibrary>()
        .set<op::InitSemaphore, entries::InitSemaphore>()
        .set<op::ObtainSemaphore, entries::ObtainSemaphore>()
        .set<op::ReleaseSemaphore, entries::ReleaseSemaphore>()
        .set<op::AllocTaskPooled, entries::AllocTaskPooled>()
        .set<op::FreeTaskPooled, entries::FreeTaskPooled>()
        .set<op::AllocVecTaskPooled, entries::AllocVecTaskPooled>()
        .set<op::FreeVecTaskPooled, entries::FreeVecTaskPooled>()
        .set<op::NewGetSystemAttrsA, entries::NewGetSystemAttrsA>()
        .setNative<op::SystemCall>(entries::SystemCall);
    return vectors;
}

}  // namespace sim::exec
