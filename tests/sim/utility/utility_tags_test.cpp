// FindTagItem and NextTagItem walk a tag list through every control tag.
#include <vector>

#include "abi/offsets.h"
#include "abi/utility_types.h"
#include "tests/sim/booted_system.h"

namespace sim_test {
namespace {

using abi::TAG_DONE;
using abi::TAG_IGNORE;
using abi::TAG_MORE;
using abi::TAG_SKIP;

// Walks small hand-built tag lists and compares the address of each answered item with the array
// element it should be. nextTagItem() moves a cursor that the caller owns, walk() repeats it until
// null and collects the tags, and findTagItem() searches from the head of a list without a cursor.
// ControlTagLists gives both routes the same list, so they can be checked against the same element
// positions.
constexpr uint32_t A = 0x80000001, B = 0x80000002, C = 0x80000003, D = 0x80000004;

class TagListTest : public BootedSystem {
protected:
    uint32_t findTagItem(uint32_t tag, const abi::TagItem* list) {
        return abi::addressOf(sim::call<abi::op::utility::FindTagItem>(utility, tag, list));
    }
    uint32_t nextTagItem(abi::BePtr<const abi::TagItem>* cursor) {
        // The call wants a cursor to non-const items. The cast changes only the pointee's
        // constness and keeps the same storage, so the library's update is seen in the caller's
        // cursor.
        auto* stored = reinterpret_cast<abi::BePtr<abi::TagItem>*>(cursor);
        return abi::addressOf(sim::call<abi::op::utility::NextTagItem>(utility, stored));
    }
    // The tags NextTagItem hands out, in order, until it answers null.
    std::vector<uint32_t> walk(const abi::TagItem* list) {
        abi::BePtr<const abi::TagItem> cursor(list);
        std::vector<uint32_t> tags;
        while (const uint32_t item = nextTagItem(&cursor)) tags.push_back(abi::pointerAt<abi::TagItem>(item)->ti_Tag);
        // Null from the call alone is not enough: the cursor must be cleared too, or another call
        // could read beyond the list.
        EXPECT_EQ(cursor.address(), 0u) << "the cursor is null after the end";
        return tags;
    }

    abi::Library* utility = library(abi::utility::Name);
};

// Every control tag at once: A, ignored X, B, skip over Y and Z, C, then a
// jump to a second list holding D.
struct ControlTagLists {
    abi::TagItem second[2] = {{D, 4}, {TAG_DONE, 0}};
    // TAG_SKIP at index 3 with data 2 passes over itself and indices 4 and 5, so the walk resumes
    // at index 6. Index 7 stores the address of this object's own second array, so a copy of the
    // struct would still jump into the original.
    abi::TagItem first[8] = {
        {A, 1}, {TAG_IGNORE, 0}, {B, 2}, {TAG_SKIP, 2}, {0x80000099, 0}, {0x80000098, 0},
        {C, 3}, {TAG_MORE, abi::addressOf(second)},
    };
};

TEST_F(TagListTest, NextTagItemFollowsEveryControlTag) {
    ControlTagLists lists;
    EXPECT_EQ(walk(lists.first), (std::vector<uint32_t>{A, B, C, D}));
}

TEST_F(TagListTest, NextTagItemAdvancesTheCursorPastTheItemItAnswers) {
    ControlTagLists lists;
    abi::BePtr<const abi::TagItem> cursor(lists.first);
    EXPECT_EQ(nextTagItem(&cursor), abi::addressOf(&lists.first[0]));
    // The cursor rests on the TAG_IGNORE item at index 1. Control tags are resolved by the next
    // call, not in advance.
    EXPECT_EQ(cursor.address(), abi::addressOf(&lists.first[1]));
    EXPECT_EQ(nextTagItem(&cursor), abi::addressOf(&lists.first[2]));
    EXPECT_EQ(nextTagItem(&cursor), abi::addressOf(&lists.first[6]));
    EXPECT_EQ(nextTagItem(&cursor), abi::addressOf(&lists.second[0]));
    EXPECT_EQ(nextTagItem(&cursor), 0u);
    EXPECT_EQ(nextTagItem(&cursor), 0u) << "a null cursor stays at the end";
}

TEST_F(TagListTest, EndsAtTagMoreWithNullDataAndAtNullLists) {
    // No TAG_DONE is needed here, because TAG_MORE without a following list ends the walk.
    abi::TagItem list[2] = {{A, 1}, {TAG_MORE, 0}};
    EXPECT_EQ(walk(list), std::vector<uint32_t>{A});
    EXPECT_EQ(walk(nullptr), std::vector<uint32_t>{});
    // This passes no cursor at all, whereas walk(nullptr) passes a cursor that holds null.
    EXPECT_EQ(nextTagItem(nullptr), 0u);
    EXPECT_EQ(findTagItem(A, nullptr), 0u);
}

TEST_F(TagListTest, FindTagItemFollowsControlTagsAndAnswersTheFirstMatch) {
    ControlTagLists lists;
    EXPECT_EQ(findTagItem(A, lists.first), abi::addressOf(&lists.first[0]));
    EXPECT_EQ(findTagItem(C, lists.first), abi::addressOf(&lists.first[6]));
    EXPECT_EQ(findTagItem(D, lists.first), abi::addressOf(&lists.second[0]));
    EXPECT_EQ(findTagItem(0x80000099, lists.first), 0u) << "items passed over by TAG_SKIP are not found";
    EXPECT_EQ(findTagItem(B + 100, lists.first), 0u);

    // With duplicates the earlier item wins, so the second B is never answered.
    abi::TagItem twice[3] = {{B, 1}, {B, 2}, {TAG_DONE, 0}};
    EXPECT_EQ(findTagItem(B, twice), abi::addressOf(&twice[0]));
}

TEST_F(TagListTest, ItemsAfterTagDoneAreNotSeen) {
    abi::TagItem list[3] = {{A, 1}, {TAG_DONE, 0}, {B, 2}};
    EXPECT_EQ(walk(list), std::vector<uint32_t>{A});
    EXPECT_EQ(findTagItem(B, list), 0u);
}

}  // namespace
}  // namespace sim_test
