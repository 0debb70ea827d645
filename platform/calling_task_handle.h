// The calling task's EmulHandle, as the image reaches it. On PowerPC it is
// in r2, as on the real system. On i386 no register can be spared for it:
// the simulated system's own call through exec's gate answers it. Nothing
// else in the image knows the difference.
#pragma once

#include "abi/emul_handle_record.h"
#if !defined(__powerpc__)
#include "abi/offsets.h"
#include "platform/system_call.h"
#endif

namespace platform {

inline abi::EmulHandle& emulHandle() {
#if defined(__powerpc__)
    abi::EmulHandle* handle;
    asm("mr %0,2" : "=r"(handle));
    return *handle;
#else
    return *abi::pointerAt<abi::EmulHandle>(systemCall(abi::exec::SystemCallEmulHandle, 0));
#endif
}

}  // namespace platform
