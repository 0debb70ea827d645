// Walking a tag list in big-endian memory the way utility.library does:
// TAG_IGNORE skips one item, TAG_MORE continues at the list its data points
// to, TAG_SKIP skips itself and ti_Data more items, TAG_DONE ends the list.
// muimaster reads its tag lists with the same walk.
#pragma once

#include <cstdint>

#include "abi/utility_types.h"

namespace sim {

// The next user item at `*cursor`; advances the cursor past it. At the end
// of the list answers null and sets the cursor to null; a null cursor
// answers null.
const abi::TagItem* nextTagItem(const abi::TagItem*& cursor);

// The first user item of `list` with this tag, or null.
const abi::TagItem* findTagItem(uint32_t tag, const abi::TagItem* list);

}  // namespace sim
