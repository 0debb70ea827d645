#include "sim/exec/exec_vectors.h"

#include <cstdio>
#include <cstdlib>

#include "abi/offsets.h"
#include "sim/exec/init_struct.h"
#include "sim/exec/system_impl.h"
#include "sim/services.h"

namespace sim::exec {

namespace {
namespace entries {
System::Impl& impl(const abi::Registers& regs) { return contextOf<System::Impl>(regs); }
template <class T>
T* pointer(uint32_t address) { return abi::pointerAt<T>(address); }

uint32_t OpenLibrary(abi::Registers& regs) {
    return abi::addressOf(impl(regs).openLibrary(pointer<const char>(regs.a[1]), regs.d[0]));
}
uint32_t CloseLibrary(abi::Registers& regs) {
    impl(regs).closeLibrary(pointer<abi::Library>(regs.a[1]));
    return 0;
}
uint32_t RemLibrary(abi::Registers& regs) { return impl(regs).removeLibrary(pointer<abi::Library>(regs.a[1])); }

uint32_t AllocMem(abi::Registers& regs) {
    return abi::addressOf(impl(regs).memory.allocate(regs.d[0], regs.d[1], BlockKind::AllocMem));
}
uint32_t FreeMem(abi::Registers& regs) {
    impl(regs).memory.release(pointer<void>(regs.a[1]), regs.d[0], BlockKind::AllocMem);
    return 0;
}
uint32_t AllocTaskPooled(abi::Registers& regs) {
    return abi::addressOf(impl(regs).memory.allocate(regs.d[0], abi::MEMF_ANY, BlockKind::TaskPooled));
}
uint32_t FreeTaskPooled(abi::Registers& regs) {
    impl(regs).memory.release(pointer<void>(regs.a[1]), regs.d[0], BlockKind::TaskPooled);
    return 0;
}
uint32_t AllocVecTaskPooled(abi::Registers& regs) {
    return abi::addressOf(impl(regs).memory.allocate(regs.d[0], abi::MEMF_ANY, BlockKind::VecTaskPooled));
}
uint32_t FreeVecTaskPooled(abi::Registers& regs) {
    impl(regs).memory.release(pointer<void>(regs.a[1]), 0, BlockKind::VecTaskPooled);
    return 0;
}

uint32_t InitSemaphore(abi::Registers& regs) {
    impl(regs).semaphores.init(pointer<abi::SignalSemaphore>(regs.a[0]));
    return 0;
}
uint32_t ObtainSemaphore(abi::Registers& regs) {
    System::Impl& system = impl(regs);
    system.semaphores.obtain(pointer<abi::SignalSemaphore>(regs.a[0]), system.tasks.current());
    return 0;
}
uint32_t ReleaseSemaphore(abi::Registers& regs) {
    System::Impl& system = impl(regs);
    system.semaphores.release(pointer<abi::SignalSemaphore>(regs.a[0]), system.tasks.current());
    return 0;
}

uint32_t Forbid(abi::Registers& regs) {
    impl(regs).forbid.enter();
    return 0;
}
uint32_t Permit(abi::Registers& regs) {
    impl(regs).forbid.leave();
    return 0;
}

// Only the calling task can be found: no task is looked up by name.
uint32_t FindTask(abi::Registers& regs) { return regs.a[1] == 0 ? impl(regs).tasks.current() : 0; }

uint32_t InitStruct(abi::Registers& regs) {
    initStruct(pointer<const void>(regs.a[1]), pointer<void>(regs.a[2]), regs.d[0]);
    return 0;
}

// Answers the number of bytes stored; only the AltiVec attribute is known.
uint32_t NewGetSystemAttrsA(abi::Registers& regs) {
    const BootConfig& config = impl(regs).config;
    if (regs.d[1] != abi::SYSTEMINFOTYPE_PPC_ALTIVEC) return 0;
    if (config.altivecAnswer == 4) {
        if (regs.a[0] == 0 || regs.d[0] < 4) return 0;
        abi::storeBig32(pointer<void>(regs.a[0]), config.altivecWord);
    }
    return config.altivecAnswer;
}

uint32_t SystemCall(uint32_t execBase, uint32_t number, uint32_t argument) {
    auto& system = *static_cast<System::Impl*>(libraryContext(pointer<abi::Library>(execBase)));
    if (number == abi::exec::SystemCallDebugPrint) system.debug.write(pointer<const char>(argument));
    return 0;
}

uint32_t Unimplemented(abi::Registers&) {
    std::fputs("simulated exec: a call the simulated system does not offer was made\n", stderr);
    std::abort();
}

}  // namespace entries

constexpr int slotOf(int32_t offset) { return -offset / abi::kSlotSize; }
}  // namespace

std::vector<uint32_t> execVectors() {
    std::vector<uint32_t> slots(slotOf(abi::exec::SystemCall), entryAddress(entries::Unimplemented));
    auto place = [&slots](int32_t offset, uint32_t entry) { slots[slotOf(offset) - 1] = entry; };
    std::vector<uint32_t> standard = standardLibraryVectors();
    for (size_t i = 0; i < standard.size(); ++i) slots[i] = standard[i];

    place(abi::exec::InitStruct, entryAddress(entries::InitStruct));
    place(abi::exec::Forbid, entryAddress(entries::Forbid));
    place(abi::exec::Permit, entryAddress(entries::Permit));
    place(abi::exec::AllocMem, entryAddress(entries::AllocMem));
    place(abi::exec::FreeMem, entryAddress(entries::FreeMem));
    place(abi::exec::FindTask, entryAddress(entries::FindTask));
    place(abi::exec::RemLibrary, entryAddress(entries::RemLibrary));
    place(abi::exec::CloseLibrary, entryAddress(entries::CloseLibrary));
    place(abi::exec::OpenLibrary, entryAddress(entries::OpenLibrary));
    place(abi::exec::InitSemaphore, entryAddress(entries::InitSemaphore));
    place(abi::exec::ObtainSemaphore, entryAddress(entries::ObtainSemaphore));
    place(abi::exec::ReleaseSemaphore, entryAddress(entries::ReleaseSemaphore));
    place(abi::exec::AllocTaskPooled, entryAddress(entries::AllocTaskPooled));
    place(abi::exec::FreeTaskPooled, entryAddress(entries::FreeTaskPooled));
    place(abi::exec::AllocVecTaskPooled, entryAddress(entries::AllocVecTaskPooled));
    place(abi::exec::FreeVecTaskPooled, entryAddress(entries::FreeVecTaskPooled));
    place(abi::exec::NewGetSystemAttrsA, entryAddress(entries::NewGetSystemAttrsA));
    place(abi::exec::SystemCall, nativeAddress(entries::SystemCall));

    slots.insert(slots.begin(), abi::kVectorsNative);
    slots.push_back(abi::kVectorsEnd);
    return slots;
}

}  // namespace sim::exec
