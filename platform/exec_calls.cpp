#include "platform/exec_calls.h"

#include "abi/offsets.h"
#include "abi/registers.h"
#include "platform/system_bases.h"

namespace platform {

namespace {
uint32_t callExec(int32_t offset, abi::Registers& regs) { return abi::callSlot(SysBase, offset, regs); }
}  // namespace

abi::Library* openLibrary(const char* name, uint32_t version) {
    abi::Registers regs{};
    regs.a[1] = abi::addressOf(name);
    regs.d[0] = version;
    return abi::pointerAt<abi::Library>(callExec(abi::exec::OpenLibrary, regs));
}

void closeLibrary(abi::Library* base) {
    abi::Registers regs{};
    regs.a[1] = abi::addressOf(base);
    callExec(abi::exec::CloseLibrary, regs);
}

void freeMem(void* memory, uint32_t size) {
    abi::Registers regs{};
    regs.a[1] = abi::addressOf(memory);
    regs.d[0] = size;
    callExec(abi::exec::FreeMem, regs);
}

void initSemaphore(abi::SignalSemaphore* semaphore) {
    abi::Registers regs{};
    regs.a[0] = abi::addressOf(semaphore);
    callExec(abi::exec::InitSemaphore, regs);
}

void obtainSemaphore(abi::SignalSemaphore* semaphore) {
    abi::Registers regs{};
    regs.a[0] = abi::addressOf(semaphore);
    callExec(abi::exec::ObtainSemaphore, regs);
}

void releaseSemaphore(abi::SignalSemaphore* semaphore) {
    abi::Registers regs{};
    regs.a[0] = abi::addressOf(semaphore);
    callExec(abi::exec::ReleaseSemaphore, regs);
}

uint32_t getSystemAttribute(void* buffer, uint32_t size, uint32_t attribute, const abi::TagItem* tags) {
    abi::Registers regs{};
    regs.a[0] = abi::addressOf(buffer);
    regs.d[0] = size;
    regs.d[1] = attribute;
    regs.a[1] = abi::addressOf(tags);
    return callExec(abi::exec::NewGetSystemAttrsA, regs);
}

void* allocTaskPooled(uint32_t size) {
    abi::Registers regs{};
    regs.d[0] = size;
    return abi::pointerAt<void>(callExec(abi::exec::AllocTaskPooled, regs));
}

void freeTaskPooled(void* memory, uint32_t size) {
    abi::Registers regs{};
    regs.a[1] = abi::addressOf(memory);
    regs.d[0] = size;
    callExec(abi::exec::FreeTaskPooled, regs);
}

void* allocVecTaskPooled(uint32_t size) {
    abi::Registers regs{};
    regs.d[0] = size;
    return abi::pointerAt<void>(callExec(abi::exec::AllocVecTaskPooled, regs));
}

void freeVecTaskPooled(void* memory) {
    abi::Registers regs{};
    regs.a[1] = abi::addressOf(memory);
    callExec(abi::exec::FreeVecTaskPooled, regs);
}

// The debug print is a system call, not a library vector; it goes through
// exec's system call gate.
void debugPrint(const char* text) {
    auto* gate = abi::nativeSlot<abi::exec::SystemCallGate>(SysBase, abi::exec::SystemCall);
    gate(abi::addressOf(SysBase), abi::exec::SystemCallDebugPrint, abi::addressOf(text));
}

}  // namespace platform
