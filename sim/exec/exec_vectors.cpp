#include "sim/exec/exec_vectors.h"

#include <cstring>
#include <string>

#include "abi/operations.h"
#include "sim/emulation/direct_call.h"
#include "sim/emulation/thread_handle.h"
#include "sim/exec/exec_library.h"
#include "sim/exec/init_struct.h"
#include "sim/exec/make_library.h"

namespace sim::exec {

namespace {
namespace entries {
using Exec = ExecLibrary;
namespace op = abi::op::exec;

abi::Library* OpenLibrary(Exec* exec, const char* name, uint32_t version) {
    return exec->openLibrary(name, version);
}
void CloseLibrary(Exec* exec, abi::Library* library) { exec->closeLibrary(library); }
uint32_t RemLibrary(Exec* exec, abi::Library* library) { return exec->removeLibrary(library); }

void* AllocMem(Exec* exec, uint32_t size, uint32_t flags) {
    return exec->memory().allocate(size, flags, BlockKind::AllocMem);
}
void FreeMem(Exec* exec, void* memory, uint32_t size) {
    exec->memory().release(memory, size, BlockKind::AllocMem);
}
void* AllocTaskPooled(Exec* exec, uint32_t size) {
    return exec->memory().allocate(size, abi::MEMF_ANY, BlockKind::TaskPooled);
}
void FreeTaskPooled(Exec* exec, void* memory, uint32_t size) {
    exec->memory().release(memory, size, BlockKind::TaskPooled);
}
void* AllocVecTaskPooled(Exec* exec, uint32_t size) {
    return exec->memory().allocate(size, abi::MEMF_ANY, BlockKind::VecTaskPooled);
}
void FreeVecTaskPooled(Exec* exec, void* memory) { exec->memory().release(memory, 0, BlockKind::VecTaskPooled); }

void InitSemaphore(Exec* exec, abi::SignalSemaphore* semaphore) { exec->semaphores().init(semaphore); }
void ObtainSemaphore(Exec* exec, abi::SignalSemaphore* semaphore) {
    exec->semaphores().obtain(semaphore, exec->tasks().current());
}
void ReleaseSemaphore(Exec* exec, abi::SignalSemaphore* semaphore) {
    exec->semaphores().release(semaphore, exec->tasks().current());
}

void Forbid(Exec* exec) { exec->forbid().enter(); }
void Permit(Exec* exec) { exec->forbid().leave(); }

// Only the calling task can be found: no task is looked up by name.
uint32_t FindTask(Exec* exec, const char* name) { return name == nullptr ? exec->tasks().current() : 0; }

// Clears `size` bytes of `memory`, then runs `table` within them; with size
// 0 it clears nothing, as on the system, and the commands stay within the
// block of exec's memory the record lies in (anywhere, for a record exec
// did not allocate). A table that stops early is misuse.
void InitStruct(Exec* exec, const void* table, void* memory, uint32_t size) {
    std::memset(memory, 0, size);
    // The caller gives no end for the table: it may run to the end of the
    // address space.
    const auto rest = [](const void* p) { return static_cast<uint32_t>(0x100000000ull - abi::addressOf(p)); };
    uint32_t room = size;
    if (room == 0) room = exec->memory().roomAt(memory);
    if (room == 0) room = rest(memory);
    if (!initStruct(table, rest(table), memory, room)) {
        recordCallMisuse("InitStruct on a record of " + std::to_string(size) +
                         " bytes: a command it does not know, or one that writes outside the record");
    }
}

// Answers the number of bytes stored.
uint32_t NewGetSystemAttrsA(Exec* exec, void* buffer, uint32_t size, uint32_t attribute, const abi::TagItem*) {
    return exec->systemAttribute(buffer, size, attribute);
}

#if !defined(__powerpc__)
// The i386 image's system calls: the debug print, and the way to the task's
// EmulHandle. A PowerPC image makes its system calls with the processor's
// instruction, which qemu's user mode does not let the system see.
uint32_t SystemCall(uint32_t execBase, uint32_t number, uint32_t argument) {
    if (number == abi::exec::SystemCallEmulHandle) return abi::addressOf(&emulHandle());
    auto& exec = *static_cast<Exec*>(libraryContext(abi::pointerAt<abi::Library>(execBase)));
    if (number == abi::exec::SystemCallDebugPrint) exec.debug().write(abi::pointerAt<const char>(argument));
    return 0;
}
#endif

}  // namespace entries
}  // namespace

LibraryVectors execVectors() {
    namespace op = abi::op::exec;
    LibraryVectors vectors;
    vectors.set<op::InitStruct, entries::InitStruct>()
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
        .set<op::NewGetSystemAttrsA, entries::NewGetSystemAttrsA>();
#if !defined(__powerpc__)
    vectors.setNative<op::SystemCall>(entries::SystemCall);
#endif
    return vectors;
}

}  // namespace sim::exec
