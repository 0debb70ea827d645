/*
 * Forwards memory, library, semaphore and attribute requests to exec through SysBase, which the
 * start-up routine has to set first. Results pass back unchanged, so each caller checks for null
 * itself.
 */
#include "platform/exec_calls.h"

#include "abi/operations.h"
#include "platform/register_calls.h"
#include "platform/system_call.h"
#include "platform/system_bases.h"

namespace platform {

namespace op = abi::op::exec;

abi::Library* openLibrary(const char* name, uint32_t version) { return call<op::OpenLibrary>(SysBase, name, version); }
void closeLibrary(abi::Library* base) { call<op::CloseLibrary>(SysBase, base); }
void freeMem(void* memory, uint32_t size) { call<op::FreeMem>(SysBase, memory, size); }
void initSemaphore(abi::SignalSemaphore* semaphore) { call<op::InitSemaphore>(SysBase, semaphore); }
void obtainSemaphore(abi::SignalSemaphore* semaphore) { call<op::ObtainSemaphore>(SysBase, semaphore); }
void releaseSemaphore(abi::SignalSemaphore* semaphore) { call<op::ReleaseSemaphore>(SysBase, semaphore); }

uint32_t getSystemAttribute(void* buffer, uint32_t size, uint32_t attribute, const abi::TagItem* tags) {
    return call<op::NewGetSystemAttrsA>(SysBase, buffer, size, attribute, tags);
}

// The plain pair needs the same size again at freeing, so the caller has to remember it; the Vec
// pair below frees by pointer alone. Blocks of the two kinds must not be mixed.
void* allocTaskPooled(uint32_t size) { return call<op::AllocTaskPooled>(SysBase, size); }
void freeTaskPooled(void* memory, uint32_t size) { call<op::FreeTaskPooled>(SysBase, memory, size); }
void* allocVecTaskPooled(uint32_t size) { return call<op::AllocVecTaskPooled>(SysBase, size); }
void freeVecTaskPooled(void* memory) { call<op::FreeVecTaskPooled>(SysBase, memory); }

// The system call's answer is dropped.
void debugPrint(const char* text) { systemCall(abi::exec::SystemCallDebugPrint, abi::addressOf(text)); }

}  // namespace platform
