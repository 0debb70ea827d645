// The FrameBuffer: when a decoding step keeps the one it has, replaces it
// or grows it, what survives a growth, and that a failed allocation leaves
// the handle with none. The image's own object, linked here with the exec
// calls it makes and pointed at a booted system's exec; a test from the
// outside then shows DecodeStream and SeekStream when the allocation fails.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/system_bases.h"
#include "protocol/stream_handle.h"
#include "sim/system.h"
#include "stream/frame_buffer.h"
#include "tests/fixtures/fixtures.h"
#include "tests/stream/stream_test_helpers.h"

namespace {

using stream_test::handleAt;

class FrameBuffer : public testing::Test {
protected:
    FrameBuffer() {
        SysBase = system.execBase();
        std::memset(static_cast<void*>(&handle), 0, sizeof handle);
    }
    ~FrameBuffer() override {
        releaseFrameBuffer(&handle);
        EXPECT_EQ(liveBlocks(), 0u);
        EXPECT_TRUE(system.memory().errors().empty()) << system.memory().errors().front();
        SysBase = nullptr;
    }

    uint32_t liveBlocks() { return system.memory().currentTask().liveAllocations; }
    uint64_t allocations() { return system.memory().allocationCount(); }
    uint32_t* elements() const { return frameBufferOf(&handle); }
    uint32_t capacity() const { return frameBufferHeaderOf(&handle)->capacity; }
    void fill(uint32_t count, uint32_t first) {
        for (uint32_t i = 0; i < count; ++i) elements()[i] = first + i;
    }

    sim::System system;
    StreamHandle handle;
};

// The step before: the first frame's elements, and a second frame's
// written after it in the same step (0: none).
struct FirstWriteCase {
    std::string name;
    uint32_t before;
    uint32_t furtherBefore;
    uint32_t elements;
    bool kept;
    uint32_t capacityAfter;
};
void PrintTo(const FirstWriteCase& c, std::ostream* os) { *os << c.name; }

class FirstWrite : public FrameBuffer, public testing::WithParamInterface<FirstWriteCase> {};

TEST_P(FirstWrite, KeepsOrReplacesTheFrameBuffer) {
    const FirstWriteCase& c = GetParam();
    ASSERT_TRUE(frameBufferForFirstWrite(&handle, c.before));
    if (c.furtherBefore != 0) {
        ASSERT_TRUE(frameBufferForFurtherWrite(&handle, 0, c.before, c.furtherBefore));
    }
    const uint32_t* held = elements();
    const uint64_t allocationsBefore = allocations();

    ASSERT_TRUE(frameBufferForFirstWrite(&handle, c.elements));
    // A new block may come at the old one's address: only a kept one must.
    if (c.kept) {
        EXPECT_EQ(elements(), held);
    }
    EXPECT_EQ(allocations() - allocationsBefore, c.kept ? 0u : 1u);
    EXPECT_EQ(capacity(), c.capacityAfter);
    EXPECT_EQ(liveBlocks(), 1u) << "a replaced FrameBuffer is given back";
}

INSTANTIATE_TEST_SUITE_P(
    Steps, FirstWrite,
    testing::Values(FirstWriteCase{"SameSizeIsKept", 4096, 0, 4096, true, 4096},
                    FirstWriteCase{"SmallerIsReplaced", 4096, 0, 1000, false, 1000},
                    FirstWriteCase{"LargerIsReplaced", 1000, 0, 4096, false, 4096},
                    // Frames missing once usually go missing again: the room stays.
                    FirstWriteCase{"SmallerAfterSeveralFramesIsKept", 1000, 1000, 1000, true, 2000},
                    FirstWriteCase{"LargerThanSeveralFramesIsReplaced", 1000, 1000, 3000, false, 3000}),
    [](const testing::TestParamInfo<FirstWriteCase>& info) { return info.param.name; });

// The room kept for several frames lasts one single-frame step only.
TEST_F(FrameBuffer, RoomForSeveralFramesLastsOneStep) {
    ASSERT_TRUE(frameBufferForFirstWrite(&handle, 1000));
    ASSERT_TRUE(frameBufferForFurtherWrite(&handle, 0, 1000, 1000));
    ASSERT_TRUE(frameBufferForFirstWrite(&handle, 1000));
    EXPECT_EQ(capacity(), 2000u);
    ASSERT_TRUE(frameBufferForFirstWrite(&handle, 1000));
    EXPECT_EQ(capacity(), 1000u);
}

struct FurtherWriteCase {
    std::string name;
    uint32_t capacity;
    uint32_t from;  // the first element kept
    uint32_t kept;
    uint32_t elements;
    uint32_t capacityAfter;
};
void PrintTo(const FurtherWriteCase& c, std::ostream* os) { *os << c.name; }

class FurtherWrite : public FrameBuffer, public testing::WithParamInterface<FurtherWriteCase> {};

TEST_P(FurtherWrite, KeepsTheHeldElementsAtTheStart) {
    const FurtherWriteCase& c = GetParam();
    ASSERT_TRUE(frameBufferForFirstWrite(&handle, c.capacity));
    fill(c.capacity, 0x10000);
    const uint64_t allocationsBefore = allocations();

    ASSERT_TRUE(frameBufferForFurtherWrite(&handle, c.from, c.kept, c.elements));
    EXPECT_EQ(capacity(), c.capacityAfter);
    EXPECT_EQ(allocations() - allocationsBefore, c.capacityAfter == c.capacity ? 0u : 1u);
    EXPECT_EQ(liveBlocks(), 1u);
    uint32_t wrong = 0;
    for (uint32_t i = 0; i < c.kept; ++i) wrong += elements()[i] != 0x10000 + c.from + i;
    EXPECT_EQ(wrong, 0u) << "held elements moved to the start";
}

INSTANTIATE_TEST_SUITE_P(
    Steps, FurtherWrite,
    testing::Values(FurtherWriteCase{"FitsInPlace", 1000, 0, 400, 600, 1000},
                    FurtherWriteCase{"FitsAfterMovingToTheStart", 1000, 700, 300, 700, 1000},
                    FurtherWriteCase{"GrowsToTwiceTheRoom", 1000, 0, 1000, 10, 2000},
                    FurtherWriteCase{"GrowsToWhatIsNeededBeyondTwice", 1000, 200, 800, 4000, 4800},
                    FurtherWriteCase{"NothingKept", 100, 100, 0, 150, 200}),
    [](const testing::TestParamInfo<FurtherWriteCase>& info) { return info.param.name; });

TEST_F(FrameBuffer, AFailedFirstAllocationLeavesNone) {
    ASSERT_TRUE(frameBufferForFirstWrite(&handle, 4096));
    system.memory().failAllocation(1);
    EXPECT_FALSE(frameBufferForFirstWrite(&handle, 1000));
    EXPECT_EQ(handle.frameBuffer.get(), 0u);
    EXPECT_EQ(liveBlocks(), 0u) << "the old FrameBuffer is given back before the new one is asked for";
}

TEST_F(FrameBuffer, AFailedGrowthGivesTheOldOneBack) {
    ASSERT_TRUE(frameBufferForFirstWrite(&handle, 1000));
    system.memory().failAllocation(1);
    EXPECT_FALSE(frameBufferForFurtherWrite(&handle, 0, 1000, 1000));
    EXPECT_EQ(handle.frameBuffer.get(), 0u);
    EXPECT_EQ(liveBlocks(), 0u);
}

// No block of a 32-bit size holds these; nothing is asked of exec.
TEST_F(FrameBuffer, RoomNoSizeCanHoldIsRefused) {
    const uint64_t before = allocations();
    EXPECT_FALSE(frameBufferForFirstWrite(&handle, 0x40000000u));
    EXPECT_EQ(handle.frameBuffer.get(), 0u);
    ASSERT_TRUE(frameBufferForFirstWrite(&handle, 16));
    EXPECT_FALSE(frameBufferForFurtherWrite(&handle, 0, 16, 0x3FFFFFF0u));
    EXPECT_EQ(handle.frameBuffer.get(), 0u);
    EXPECT_EQ(allocations(), before + 1);
}

TEST_F(FrameBuffer, ReleasingNoneIsNothing) {
    releaseFrameBuffer(&handle);
    EXPECT_EQ(handle.frameBuffer.get(), 0u);
    EXPECT_EQ(liveBlocks(), 0u);
}

class FrameBufferInPlay : public testing::Test {
protected:
    fixtures::FlacFile write(const fixtures::FlacSpec& spec) { return fixtures::writeFlac(scratch.path("stream.flac"), spec); }
    static fixtures::FlacSpec stereo(uint64_t frames, uint32_t blockSize) {
        fixtures::FlacSpec spec;
        spec.frames = frames;
        spec.blockSize = blockSize;
        return spec;
    }

    kt::TempDir scratch;
    kt::PluginHost plugin;
};

// Going from 4096-sample frames to a 1000-sample frame needs a new
// FrameBuffer and nothing else; when that allocation fails, the call still
// answers what it copied, and every later call -1.
TEST_F(FrameBufferInPlay, AFailedFrameBufferAllocationEndsDelivery) {
    fixtures::FlacSpec spec = stereo(4096 * 2 + 1000 + 4096, 0);
    spec.blockSizes = {4096, 4096, 1000, 4096};
    const auto file = write(spec);
    const auto reference = fixtures::referencePcm(file.path);
    const uint32_t handle = plugin.openStream(file.path);
    ASSERT_NE(handle, 0u);
    kt::Playback played;
    stream_test::decodeOnce(plugin, handle, played);
    sim::Memory& memory = plugin.system().memory();
    const uint64_t before = memory.allocationCount();
    memory.failAllocation(1);
    EXPECT_EQ(stream_test::decodeOnce(plugin, handle, played), 4096);
    EXPECT_EQ(memory.allocationCount(), before + 1) << "the refill should allocate only the FrameBuffer";
    memory.clearFailures();
    EXPECT_EQ(stream_test::decodeOnce(plugin, handle, played), -1);
    EXPECT_EQ(stream_test::decodeOnce(plugin, handle, played), -1);
    EXPECT_EQ(played.pcm, std::vector<uint8_t>(reference.begin(), reference.begin() + 2 * 4096 * 4));
    plugin.client().closeStream(handle);
    EXPECT_TRUE(plugin.nothingLeft());
}

// The write callback sets the position from the target frame before its
// FrameBuffer allocation can fail: a seek whose allocation fails answers -1,
// the position is the second sought all the same, and nothing plays.
TEST_F(FrameBufferInPlay, ASeekWhoseFrameBufferAllocationFailsStillSetsThePosition) {
    constexpr int32_t kTarget = 2;
    fixtures::FlacSpec spec = stereo(4 * 4000, 1152);
    spec.sampleRate = 4000;  // second 2 is sample 8000, 64 samples before a frame ends
    const auto file = write(spec);
    const uint32_t handle = plugin.openStream(file.path);
    ASSERT_NE(handle, 0u);
    sim::Memory& memory = plugin.system().memory();
    const uint64_t before = memory.allocationCount();
    memory.failAllocation(1);
    EXPECT_EQ(plugin.client().seekStream(handle, kTarget), -1);
    EXPECT_EQ(memory.allocationCount(), before + 1) << "the seek should allocate only the FrameBuffer";
    memory.clearFailures();
    EXPECT_EQ(plugin.client().getAttribute(handle, 0x80080100u), static_cast<uint32_t>(kTarget));
    EXPECT_EQ(handleAt(handle).frameBuffer.get(), 0u);
    kt::Playback played;
    EXPECT_EQ(stream_test::decodeOnce(plugin, handle, played), -1);
    plugin.client().closeStream(handle);
    EXPECT_TRUE(plugin.nothingLeft());
}

}  // namespace
