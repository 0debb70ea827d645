// A system call of the platform (not a library vector). On PowerPC the
// processor's system-call instruction, with the call number in r0 and the
// argument in r3; no exec function is involved. On i386, where the image
// runs only inside the simulated system, exec's gate stands in for it.
#pragma once

#include <cstdint>

#if !defined(__powerpc__)
#include "abi/operations.h"
#include "platform/system_bases.h"
#endif

namespace platform {

inline uint32_t systemCall(uint32_t number, uint32_t argument) {
#if defined(__powerpc__)
    register uint32_t r0 asm("r0") = number;
    register uint32_t r3 asm("r3") = argument;
    // Everything a function call may change, as the system's own handler
    // is not bound by more than the calling convention.
    asm volatile("sc"
                 : "+r"(r0), "+r"(r3)
                 :
                 : "r4", "r5", "r6", "r7", "r8", "r9", "r10", "r11", "r12", "ctr", "lr", "xer", "cr0", "cr1",
                   "cr5", "cr6", "cr7", "memory");
    return r3;
#else
    return abi::op::exec::SystemCall::call(SysBase, number, argument);
#endif
}

}  // namespace platform
