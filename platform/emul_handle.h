// The calling task's EmulHandle, as the image reaches it. On PowerPC it is
// in r2, as on the real system. On i386 no register can be spared for it:
// exec's system call gate answers it. Nothing else in the image knows the
// difference.
#pragma once

#include "abi/emul_handle.h"
#include "abi/offsets.h"
#include "abi/operations.h"
#include "platform/system_bases.h"

namespace platform {

inline abi::EmulHandle& emulHandle() {
#if defined(__powerpc__)
    abi::EmulHandle* handle;
    asm("mr %0,2" : "=r"(handle));
    return *handle;
#else
    return *abi::pointerAt<abi::EmulHandle>(
        abi::op::exec::SystemCall::call(SysBase, abi::exec::SystemCallEmulHandle, 0));
#endif
}

}  // namespace platform
