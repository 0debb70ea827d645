// The emulated 68k register file and the jump-table slot format, with the
// helpers that call through a library's jump table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "abi/byteorder.h"

namespace abi {

// Every register-convention call builds its own record on the caller's
// stack, so calls nest and tasks never share one. Values are native.
struct Registers {
    uint32_t d[8];
    uint32_t a[8];
};

// A register-convention entry point: reads its arguments from the record
// and answers the value for D0.
using RegisterEntry = uint32_t (*)(Registers&);

// One jump-table slot: an opcode word, then the 32-bit entry address.
// Slot n (counted from 1) lies at base - 6n.
struct JumpSlot {
    Be16 opcode;
    Be32 entry;
};
ABI_SIZE(JumpSlot, 6);
ABI_OFFSET(JumpSlot, entry, 2);

constexpr uint16_t kJumpOpcode = 0x4EF9;  // JMP absolute long
constexpr int32_t kSlotSize = 6;
constexpr int32_t slotOffset(int slot) { return -kSlotSize * slot; }

// Vector-array markers.
constexpr uint32_t kVectorsNative = 0xFFFEFFFE;
constexpr uint32_t kVectorsEnd = 0xFFFFFFFF;

// The entry address of the slot at a (negative) offset from the base:
// the 32-bit word two bytes into the slot.
inline uint32_t slotEntry(const void* base, int32_t offset) {
    return loadBig32(static_cast<const unsigned char*>(base) + offset + 2);
}

// Calls the register-convention slot at `offset` with A6 = base.
inline uint32_t callSlot(const void* base, int32_t offset, Registers& regs) {
    regs.a[6] = addressOf(base);
    auto entry = pointerAt<std::remove_pointer_t<RegisterEntry>>(slotEntry(base, offset));
    return entry(regs);
}

// The native function in the slot at `offset`; it takes the base first.
template <class Function>
inline Function* nativeSlot(const void* base, int32_t offset) {
    return pointerAt<Function>(slotEntry(base, offset));
}

}  // namespace abi
