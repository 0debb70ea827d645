// Each thread's EmulHandle lives in the program's first thread-local block.
// On PowerPC that block begins 0x7000 bytes below the thread pointer
// (glibc's layout for 32-bit PowerPC), so 0x7000 bytes of padding put the
// handle exactly at r2, where the platform keeps it. The block must come
// first among the program's thread-local data: it is initialised data
// (.tdata, which precedes .tbss) and boot checks the result.
#include <cstring>

#include "sim/emulation.h"
#include "sim/emulation/direct_call.h"

namespace sim {

namespace {

// A nonzero Type keeps the block in initialised thread-local data.
constexpr uint32_t kTaskHandleType = 1;

struct ThreadBlock {
#if defined(__powerpc__)
    unsigned char padding[abi::kThreadPointerPadding];
#endif
    abi::EmulHandle handle;
};

constexpr ThreadBlock initialBlock() {
    ThreadBlock block{};
    block.handle.Type = kTaskHandleType;
    return block;
}

thread_local constinit ThreadBlock threadBlock = initialBlock();

}  // namespace

abi::EmulHandle& emulHandle() {
    abi::EmulHandle& handle = threadBlock.handle;
    if (handle.EmulCallDirectOS == nullptr) handle.EmulCallDirectOS = emulCallDirectOS;
    return handle;
}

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
