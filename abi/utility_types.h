// Tag lists and hooks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "abi/exec_types.h"

namespace abi {

struct TagItem {
    Be32 ti_Tag;
    Be32 ti_Data;
};
ABI_SIZE(TagItem, 8);

constexpr uint32_t TAG_DONE = 0;
constexpr uint32_t TAG_END = 0;
constexpr uint32_t TAG_IGNORE = 1;
constexpr uint32_t TAG_MORE = 2;
constexpr uint32_t TAG_SKIP = 3;
constexpr uint32_t TAG_USER = 0x80000000u;

// h_Entry is a register-convention entry, called with A0 = hook,
// A2 = object, A1 = message.
struct Hook {
    MinNode h_MinNode;
    Be32 h_Entry;
    Be32 h_SubEntry;
    Be32 h_Data;
};
ABI_SIZE(Hook, 20);
ABI_OFFSET(Hook, h_Entry, 8);
ABI_OFFSET(Hook, h_Data, 16);

}  // namespace abi
