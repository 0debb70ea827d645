// The platform's per-task record of the emulated 68k machine, at its
// published offsets. The register words are the machine's own words (they
// are not big-endian records but the CPU's registers); the function
// pointers are the emulation's services.
#pragma once

#include <cstddef>
#include <cstdint>

#include "abi/byteorder.h"

namespace abi {

// EmulCallDirectOS: calls the slot at `offset` of the library in A6 and
// answers D0.
using EmulCallDirectOSFunction = uint32_t(int32_t offset);

struct EmulHandle {
    uint32_t Dn[8];
    uint32_t An[8];
    uint32_t PC;
    uint32_t SR;
    uint32_t SuperHandle;
    uint32_t Type;
    uint32_t Flags;
    uint32_t EmulFunc;
    uint32_t EmulCallOS;
    uint32_t EmulCall68k;
    uint32_t EmulCallQuick68k;
    EmulCallDirectOSFunction* EmulCallDirectOS;
    uint32_t EmulCallDirect68k;
    uint32_t OldEmulHandle;
};
ABI_OFFSET(EmulHandle, Dn, 0);
ABI_OFFSET(EmulHandle, An, 32);
ABI_OFFSET(EmulHandle, PC, 64);
ABI_OFFSET(EmulHandle, SR, 68);
ABI_OFFSET(EmulHandle, SuperHandle, 72);
ABI_OFFSET(EmulHandle, Type, 76);
ABI_OFFSET(EmulHandle, Flags, 80);
ABI_OFFSET(EmulHandle, EmulFunc, 84);
ABI_OFFSET(EmulHandle, EmulCallOS, 88);
ABI_OFFSET(EmulHandle, EmulCall68k, 92);
ABI_OFFSET(EmulHandle, EmulCallQuick68k, 96);
ABI_OFFSET(EmulHandle, EmulCallDirectOS, 100);
ABI_OFFSET(EmulHandle, EmulCallDirect68k, 104);
ABI_OFFSET(EmulHandle, OldEmulHandle, 108);
ABI_SIZE(EmulHandle, 112);

// The 68k registers by number, as a call declaration names them.
enum Reg : uint8_t { D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A5, A6, A7 };

inline uint32_t& reg(EmulHandle& handle, Reg r) { return r < A0 ? handle.Dn[r] : handle.An[r - A0]; }
inline uint32_t reg(const EmulHandle& handle, Reg r) { return r < A0 ? handle.Dn[r] : handle.An[r - A0]; }

// On the PowerPC image's side r2 holds the handle; the system keeps each
// thread's handle exactly at the thread pointer.
constexpr uint32_t kThreadPointerPadding = 0x7000;

}  // namespace abi
