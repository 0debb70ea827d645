// exec.library operations the image uses, through SysBase's jump table.
#pragma once

#include <cstdint>

#include "abi/exec_types.h"
#include "abi/utility_types.h"

namespace platform {

abi::Library* openLibrary(const char* name, uint32_t version);
void closeLibrary(abi::Library* base);  // null is harmless
void freeMem(void* memory, uint32_t size);
void initSemaphore(abi::SignalSemaphore* semaphore);
void obtainSemaphore(abi::SignalSemaphore* semaphore);
void releaseSemaphore(abi::SignalSemaphore* semaphore);
// Bytes stored into `buffer` (4 when the attribute is known).
uint32_t getSystemAttribute(void* buffer, uint32_t size, uint32_t attribute, const abi::TagItem* tags);
void* allocTaskPooled(uint32_t size);
void freeTaskPooled(void* memory, uint32_t size);
void* allocVecTaskPooled(uint32_t size);
void freeVecTaskPooled(void* memory);
// Writes `text` to the system's debug output (a system call, not an exec
// function).
void debugPrint(const char* text);

}  // namespace platform
