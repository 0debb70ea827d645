// The image's C allocation routines over exec's task-pooled vector
// allocator, the image's own objects linked here with the platform calls
// they use and pointed at a booted system's exec: every block shows in the task's
// account, injected failures reach the caller, and realloc keeps the data.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <thread>

#include "platform/allocation_wrappers.h"
#include "platform/system_bases.h"
#include "sim/system.h"

// The image's errno is newlib's, which the image links in; in this program
// it is the host's.
extern "C" int* __errno() { return &errno; }

namespace {

// Points the global SysBase at a simulated system for the length of one test. The system member is
// constructed before the constructor's body runs and destroyed after the destructor's, so SysBase
// does not outlive what it points to.
class Allocation : public ::testing::Test {
protected:
    Allocation() { SysBase = system.execBase(); }
    ~Allocation() override {
        // The message is evaluated only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(system.memory().errors().empty()) << system.memory().errors().front();
        SysBase = nullptr;
    }
    // Counts for the task that calls it: from a second thread it gives that thread's blocks.
    uint32_t liveBlocks() { return system.memory().currentTask().liveAllocations; }

    sim::System system;
};

TEST_F(Allocation, BlocksComeFromTheCallingTasksPool) {
    void* block = __wrap_malloc(100);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 8, 0u);
    EXPECT_EQ(liveBlocks(), 1u);
    std::memset(block, 0x5A, 100);
    __wrap_free(block);
    EXPECT_EQ(liveBlocks(), 0u);
    __wrap_free(nullptr);
}

TEST_F(Allocation, ZeroSizeGivesADistinctBlock) {
    // Both blocks are live when they are compared; after a free the same address could come back.
    void* a = __wrap_malloc(0);
    void* b = __wrap_malloc(0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    __wrap_free(a);
    __wrap_free(b);
    EXPECT_EQ(liveBlocks(), 0u);
}

TEST_F(Allocation, InjectedFailureAnswersNull) {
    // 1 picks the next allocation, and the failure is set again before each call.
    system.memory().failAllocation(1);
    EXPECT_EQ(__wrap_malloc(16), nullptr);
    system.memory().failAllocation(1);
    EXPECT_EQ(__wrap_calloc(4, 4), nullptr);
    system.memory().failAllocation(1);
    EXPECT_EQ(__wrap_strdup("text"), nullptr);
    EXPECT_EQ(liveBlocks(), 0u);
}

TEST_F(Allocation, SizesThatCannotBeHeldFailWithoutAsking) {
    const uint64_t attempts = system.memory().allocationCount();
    EXPECT_EQ(__wrap_malloc(SIZE_MAX), nullptr);
    EXPECT_EQ(__wrap_malloc(SIZE_MAX - 8), nullptr);
    // The product is 0x100010000, which 32 bits would cut to 0x10000: a small request that could
    // succeed and leave the caller with far too little.
    EXPECT_EQ(__wrap_calloc(0x10000, 0x10001), nullptr);
    EXPECT_EQ(__wrap_calloc(SIZE_MAX, 2), nullptr);
    // An unchanged count shows that the sizes were refused before the system's allocator was
    // called.
    EXPECT_EQ(system.memory().allocationCount(), attempts);
}

TEST_F(Allocation, CallocClearsWhatTheSystemFilledWithGarbage) {
    // Fills new blocks with a non-zero byte, so that memory calloc failed to clear is noticed.
    system.memory().setGarbage(0xA5);
    auto* bytes = static_cast<unsigned char*>(__wrap_calloc(25, 7));
    ASSERT_NE(bytes, nullptr);
    for (int i = 0; i < 25 * 7; ++i) ASSERT_EQ(bytes[i], 0) << i;
    __wrap_free(bytes);
}

TEST_F(Allocation, ReallocGrowsKeepingTheContents) {
    auto* bytes = static_cast<unsigned char*>(__wrap_malloc(40));
    ASSERT_NE(bytes, nullptr);
    for (int i = 0; i < 40; ++i) bytes[i] = uint8_t(i + 1);
    auto* grown = static_cast<unsigned char*>(__wrap_realloc(bytes, 4000));
    ASSERT_NE(grown, nullptr);
    for (int i = 0; i < 40; ++i) ASSERT_EQ(grown[i], i + 1) << i;
    // Writes the last byte of the new size; a block that did not grow fully would be overrun here.
    grown[3999] = 7;
    // One block, not two: the old one was freed if the data moved.
    EXPECT_EQ(liveBlocks(), 1u);

    auto* shrunk = static_cast<unsigned char*>(__wrap_realloc(grown, 10));
    ASSERT_NE(shrunk, nullptr);
    for (int i = 0; i < 10; ++i) ASSERT_EQ(shrunk[i], i + 1) << i;
    // After the shrink only ten bytes are guaranteed, so only these are checked from here on.
    auto* regrown = static_cast<unsigned char*>(__wrap_realloc(shrunk, 8000));
    ASSERT_NE(regrown, nullptr);
    for (int i = 0; i < 10; ++i) ASSERT_EQ(regrown[i], i + 1) << i;
    __wrap_free(regrown);
    EXPECT_EQ(liveBlocks(), 0u);
}

TEST_F(Allocation, FailedReallocLeavesTheOldBlock) {
    auto* text = static_cast<char*>(__wrap_malloc(6));
    ASSERT_NE(text, nullptr);
    // Six characters without a terminator fill the block exactly, which is why memcmp is used
    // below.
    std::memcpy(text, "intact", 6);
    system.memory().failAllocation(1);
    EXPECT_EQ(__wrap_realloc(text, 1000), nullptr);
    EXPECT_EQ(std::memcmp(text, "intact", 6), 0);
    EXPECT_EQ(__wrap_realloc(text, SIZE_MAX), nullptr);
    EXPECT_EQ(liveBlocks(), 1u);
    __wrap_free(text);
}

TEST_F(Allocation, ReallocOfNullAllocatesAndToZeroFrees) {
    void* block = __wrap_realloc(nullptr, 32);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(liveBlocks(), 1u);
    // Null here does not mean failure: the block has been freed and must not be used or freed
    // again.
    EXPECT_EQ(__wrap_realloc(block, 0), nullptr);
    EXPECT_EQ(liveBlocks(), 0u);
}

TEST_F(Allocation, StrdupCopiesTheText) {
    char* copy = __wrap_strdup("kestrel");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "kestrel");
    char* empty = __wrap_strdup("");
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
    __wrap_free(copy);
    __wrap_free(empty);
    EXPECT_EQ(liveBlocks(), 0u);
}

// Each task's blocks are its own; a task frees what it allocated.
TEST_F(Allocation, TasksKeepSeparateAccounts) {
    // Stays allocated while the other thread runs; a shared account would show 2 there instead of
    // 1.
    void* mine = __wrap_malloc(64);
    uint32_t otherLive = 0;
    std::thread other([&] {
        void* theirs = __wrap_malloc(64);
        otherLive = liveBlocks();
        // Freed in the thread that allocated it, because the block belongs to that task's pool.
        __wrap_free(theirs);
    });
    // otherLive may be read only after the join.
    other.join();
    EXPECT_EQ(otherLive, 1u);
    EXPECT_EQ(liveBlocks(), 1u);
    __wrap_free(mine);
    EXPECT_EQ(system.memory().allTasks().liveAllocations, 0u);
}

}  // namespace
