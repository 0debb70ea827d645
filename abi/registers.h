// The jump-table slot format and the two kinds of entry a slot can hold.
#pragma once

#include <cstddef>
#include <cstdint>

#include "abi/byteorder.h"

namespace abi {

// A register-convention entry takes no C arguments: it reads its registers
// through the calling task's EmulHandle and answers the value for D0.
using RegisterEntryFunction = uint32_t();
using RegisterEntry = RegisterEntryFunction*;

// One jump-table slot: an opcode word, then the 32-bit entry address.
// Slot n (counted from 1) lies at base - 6n.
struct JumpSlot {
    Be16 opcode;
    Be32 entry;
};
ABI_SIZE(JumpSlot, 6);
ABI_OFFSET(JumpSlot, entry, 2);

// A register-convention slot holds the emulation's trap word; a native slot
// a jump to a plain C function that takes the library base first.
constexpr uint16_t kTrapOpcode = 0xFF00;
constexpr uint16_t kJumpOpcode = 0x4EF9;  // JMP absolute long
constexpr int32_t kSlotSize = 6;
constexpr int32_t slotOffset(int slot) { return -kSlotSize * slot; }
constexpr int slotNumber(int32_t offset) { return -offset / kSlotSize; }

// Vector-array markers.
constexpr uint32_t kVectorsNative = 0xFFFEFFFE;
constexpr uint32_t kVectorsEnd = 0xFFFFFFFF;

inline const JumpSlot& slotAt(const void* base, int32_t offset) {
    return *reinterpret_cast<const JumpSlot*>(static_cast<const unsigned char*>(base) + offset);
}

// The entry address of the slot at a (negative) offset from the base:
// the 32-bit word two bytes into the slot.
inline uint32_t slotEntry(const void* base, int32_t offset) { return slotAt(base, offset).entry; }

template <class Function>
inline uint32_t functionAddress(Function* function) {
    return addressOf(reinterpret_cast<const void*>(function));
}

}  // namespace abi
