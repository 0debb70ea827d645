// Each thread's EmulHandle lives in the program's first thread-local block.
// On PowerPC that block begins 0x7000 bytes below the thread pointer
// (glibc's layout for 32-bit PowerPC), so 0x7000 bytes of padding put the
// handle exactly at r2, where the platform keeps it. The block must come
// first among the program's thread-local data: it is initialised data
// (.tdata, which precedes .tbss) and boot checks the result. Every thread
// starts with a handle ready for calls, so image code running on a thread
// that never called the system still finds EmulCallDirectOS.
#include <cstring>

#include "sim/emulation/direct_call.h"
#include "sim/emulation/thread_handle.h"

namespace sim {

namespace {

struct ThreadBlock {
#if defined(__powerpc__)
    unsigned char padding[abi::kThreadPointerPadding];
#endif
    abi::EmulHandle handle;
};

constexpr ThreadBlock initialBlock() {
    ThreadBlock block{};
    block.handle.EmulCallDirectOS = emulCallDirectOS;
    return block;
}

thread_local constinit ThreadBlock threadBlock = initialBlock();

}  // namespace

abi::EmulHandle& emulHandle() { return threadBlock.handle; }

bool handleAtThreadPointer() {
#if defined(__powerpc__)
    uint32_t threadPointer;
    asm("mr %0,2" : "=r"(threadPointer));
    return threadPointer == abi::addressOf(&threadBlock.handle);
#else
    return true;
#endif
}

}  // namespace sim
