/*
 * Steps through a tag list, handling control tags inside the walk so that callers see user items
 * only.
 */
#include "sim/utility/tag_walk.h"

namespace sim {

const abi::TagItem* nextTagItem(const abi::TagItem*& cursor) {
    while (cursor != nullptr) {
        const abi::TagItem* item = cursor;
        switch (item->ti_Tag.get()) {
        case abi::TAG_DONE:
            cursor = nullptr;
            return nullptr;
        case abi::TAG_IGNORE:
            cursor = item + 1;
            break;
        case abi::TAG_MORE:
            cursor = abi::pointerAt<const abi::TagItem>(item->ti_Data.get());
            break;
        case abi::TAG_SKIP:
            // With ti_Data 2 the cursor moves three items on: the skip item and two more.
            cursor = item + 1 + item->ti_Data.get();
            break;
        default:
            // Advanced before returning, so the next call resumes after this item.
            cursor = item + 1;
            return item;
        }
    }
    return nullptr;
}

const abi::TagItem* findTagItem(uint32_t tag, const abi::TagItem* list) {
    const abi::TagItem* cursor = list;
    // Control tags are consumed by the walk, so searching for one answers null.
    while (const abi::TagItem* item = nextTagItem(cursor)) {
        if (item->ti_Tag.get() == tag) return item;
    }
    return nullptr;
}

}  // namespace sim
