// CloseStream at every point of a stream's life gives back everything the
// stream holds: the decoder, the file, the FrameBuffer and the handle.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/fixtures/fixtures.h"
#include "tests/stream/stream_test_helpers.h"

namespace {

using stream_test::handleAt;

// Writes a short FLAC, drives a stream of it to some point of its life, closes it there and asks
// the host whether anything is still held. Each StopPoint carries the open option, the function
// that moves the stream and the FrameBuffer state expected just before the close;
// GivesBackEverything applies them in that order. Two further tests cover handle 0 and two streams
// open at once.
class Closing : public testing::Test {
protected:
    Closing() {
        fixtures::FlacSpec spec;
        // 12,000 samples at 4000 Hz last 3 seconds, so second 1 lies inside the stream and second
        // 100 past its end. Blocks of 1152 make 11 frames, so one decode call stops well before
        // the end.
        spec.sampleRate = 4000;
        spec.frames = 3 * 4000;
        spec.blockSize = 1152;
        file = fixtures::writeFlac(scratch.path("close.flac"), spec);
    }

    // Members are destroyed in reverse order, so the plug-in host goes before the directory
    // holding the file it reads.
    kt::TempDir scratch;
    kt::PluginHost plugin;
    fixtures::FlacFile file;
};

// Where the stream is when it is closed, and whether it holds a FrameBuffer
// there (so that the case gives it back, not only the rest).
struct StopPoint {
    std::string name;
    bool withHook;
    std::function<void(kt::PluginHost&, uint32_t handle)> reach;
    bool holdsFrameBuffer;
};
// googletest finds this by argument type and prints the case's name in a failure instead of the
// raw bytes of the struct.
void PrintTo(const StopPoint& c, std::ostream* os) { *os << c.name; }

void nothing(kt::PluginHost&, uint32_t) {}
void decodeOnce(kt::PluginHost& plugin, uint32_t handle) {
    kt::Playback played;
    stream_test::decodeOnce(plugin, handle, played);
}
void playToTheEnd(kt::PluginHost& plugin, uint32_t handle) { plugin.playToEnd(handle); }
void seekToTheMiddle(kt::PluginHost& plugin, uint32_t handle) { plugin.client().seekStream(handle, 1); }
void seekPastTheEnd(kt::PluginHost& plugin, uint32_t handle) { plugin.client().seekStream(handle, 100); }

class ClosingAt : public Closing, public testing::WithParamInterface<StopPoint> {};

TEST_P(ClosingAt, GivesBackEverything) {
    const StopPoint& c = GetParam();
    kt::OpenOptions options;
    options.withHook = c.withHook;
    const uint32_t handle = plugin.openStream(file.path, options);
    ASSERT_NE(handle, 0u);
    c.reach(plugin, handle);
    // Read before the close, while the handle still exists. A seek gives a stream opened without a
    // hook its FrameBuffer, and reaching the end takes it away, so the expected value is not
    // simply withHook.
    EXPECT_EQ(handleAt(handle).frameBuffer.get() != 0, c.holdsFrameBuffer);
    // Shows that the leftover check does notice an open stream; otherwise the same check after the
    // close could pass without proving anything.
    EXPECT_FALSE(plugin.nothingLeft()) << "an open stream holds memory and its file";
    plugin.client().closeStream(handle);
    EXPECT_TRUE(plugin.nothingLeft());
}

INSTANTIATE_TEST_SUITE_P(
    Points, ClosingAt,
    testing::Values(StopPoint{"OpenedWithoutHook", false, nothing, false},
                    StopPoint{"OpenedWithHook", true, nothing, true},
                    StopPoint{"AfterOneCall", true, decodeOnce, true},
                    StopPoint{"AtTheEnd", true, playToTheEnd, false},
                    StopPoint{"AfterASeek", false, seekToTheMiddle, true},
                    StopPoint{"AfterARefusedSeek", true, seekPastTheEnd, true}),
    [](const testing::TestParamInfo<StopPoint>& info) { return info.param.name; });

TEST_F(Closing, IgnoresANullHandle) {
    plugin.client().closeStream(0);
    EXPECT_TRUE(plugin.nothingLeft());
}

// Streams are independent: closing one leaves another playing.
TEST_F(Closing, LeavesOtherStreamsAsTheyWere) {
    const auto reference = fixtures::referencePcm(file.path);
    const uint32_t first = plugin.openStream(file.path);
    const uint32_t second = plugin.openStream(file.path);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    plugin.client().closeStream(first);
    // The second stream is decoded to its end only after the first is closed, so comparing its
    // whole PCM would reveal state the two share.
    const kt::Playback played = plugin.playToEnd(second);
    EXPECT_TRUE(played.ended);
    EXPECT_TRUE(played.pcm == reference);
    plugin.client().closeStream(second);
    EXPECT_TRUE(plugin.nothingLeft());
}

}  // namespace
