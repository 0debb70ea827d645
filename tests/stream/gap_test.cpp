// Frames missing from the middle of a stream: libFLAC writes the gap's
// silence and then the frame after it within one decoding step, and the
// host receives all of it, exactly as the reference decoder delivers it,
// from the start and after a seek into the gap or past it.
#include <gtest/gtest.h>

#include "tests/fixtures/fixtures.h"
#include "tests/stream/stream_test_helpers.h"

namespace fixtures {
void PrintTo(const GapStream& stream, std::ostream* os) { *os << stream.name; }
}  // namespace fixtures

namespace {

using stream_test::pcmFrom;

class Gap : public testing::TestWithParam<fixtures::GapStream> {
protected:
    void SetUp() override { file = fixtures::writeGapStream(scratch.path("gap.flac"), GetParam()); }

    // What `flac -d -F` delivers, from `firstSample` on.
    std::vector<uint8_t> reference(uint64_t firstSample = 0) const {
        const auto decoded = fixtures::referenceDecode(file.path, true, firstSample);
        return fixtures::packPcm(decoded.samples, decoded.bitsPerSample);
    }
    static std::vector<uint8_t> pcmPrefix(const std::vector<uint8_t>& pcm, uint64_t frames) {
        return {pcm.begin(), pcm.begin() + static_cast<std::ptrdiff_t>(std::min<uint64_t>(frames * 4, pcm.size()))};
    }
    uint64_t sampleOf(uint32_t second) const { return uint64_t{second} * file.spec.sampleRate; }

    // From the start to the end, the whole of `expected` and nothing left.
    void playsAs(const std::vector<uint8_t>& expected) {
        const uint32_t handle = plugin.openStream(file.path);
        ASSERT_NE(handle, 0u);
        const auto played = plugin.playToEnd(handle);
        EXPECT_FALSE(played.overran);
        EXPECT_EQ(played.results.back(), -1);
        EXPECT_EQ(played.frames(), expected.size() / 4);
        EXPECT_TRUE(played.pcm == expected) << "the PCM differs from the reference decode";
        plugin.client().closeStream(handle);
        EXPECT_TRUE(plugin.nothingLeft());
    }

    kt::TempDir scratch;
    kt::PluginHost plugin;
    fixtures::FlacFile file;
};

TEST_P(Gap, PlaysTheSilenceAndEveryFrameAsTheReferenceDoes) {
    const auto expected = reference();
    EXPECT_TRUE(expected == fixtures::packPcm(fixtures::gapFilledSamples(file, GetParam().removed), 16))
        << "the reference decoder fills the gap as libFLAC does";
    playsAs(expected);
}

// libFLAC finds no frame holding a sample in the gap: the reference decoder
// cannot skip there, and the seek fails the way a seek libFLAC starts and
// cannot finish does. The first frame is still delivered, then nothing.
TEST_P(Gap, ASeekIntoTheGapFailsAsTheReferenceDoes) {
    const uint32_t inGap = GetParam().secondInGap;
    const auto skipped = fixtures::referenceDecode(file.path, true, sampleOf(inGap));
    EXPECT_TRUE(skipped.samples.empty() || skipped.samples.front().empty()) << "the reference skipped into the gap";
    const uint32_t handle = plugin.openStream(file.path);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(plugin.client().seekStream(handle, static_cast<int32_t>(inGap)), -1);
    EXPECT_EQ(plugin.client().getAttribute(handle, host::AttrPosition), 0u);
    const auto played = plugin.playToEnd(handle);
    EXPECT_EQ(played.frames(), file.frames.front().blockSize);
    EXPECT_TRUE(played.pcm == pcmPrefix(reference(), played.frames()));
    EXPECT_EQ(plugin.client().seekStream(handle, 0), -1) << "the decoder stays in its seek error";
    plugin.client().closeStream(handle);
    EXPECT_TRUE(plugin.nothingLeft());
}

// From before the gap to after it, then back to the start to play through
// the gap again after a seek.
TEST_P(Gap, PlaysOnAfterASeekAcrossTheGapAsTheReferenceDoes) {
    const uint32_t past = GetParam().secondInGap + 2;
    const auto whole = reference();
    const uint32_t handle = plugin.openStream(file.path);
    ASSERT_NE(handle, 0u);
    kt::Playback start;
    stream_test::decodeOnce(plugin, handle, start);
    if (!GetParam().seekPastGapFinds) {
        EXPECT_EQ(plugin.client().seekStream(handle, static_cast<int32_t>(past)), -1);
        // The frame the refill had decoded is still delivered, then nothing.
        const auto rest = plugin.playToEnd(handle);
        EXPECT_EQ(rest.results, (std::vector<int32_t>{4096, -1})) << "the decoder is in its seek error";
        EXPECT_TRUE(rest.pcm == pcmPrefix(pcmFrom(whole, start.frames()), 4096));
        plugin.client().closeStream(handle);
        EXPECT_TRUE(plugin.nothingLeft());
        return;
    }
    ASSERT_EQ(plugin.client().seekStream(handle, static_cast<int32_t>(past)), static_cast<int32_t>(past));
    EXPECT_EQ(plugin.client().getAttribute(handle, host::AttrPosition), past);
    const auto fromPast = pcmFrom(whole, sampleOf(past));
    EXPECT_TRUE(plugin.playToEnd(handle).pcm == fromPast) << "the PCM after a seek past the gap differs";
    if (file.spec.stateTotalSamples) {
        EXPECT_TRUE(reference(sampleOf(past)) == fromPast) << "the reference skipping there gives the same";
    }

    ASSERT_EQ(plugin.client().seekStream(handle, 0), 0);
    EXPECT_TRUE(plugin.playToEnd(handle).pcm == whole) << "the PCM after a seek to the start differs";
    plugin.client().closeStream(handle);
    EXPECT_TRUE(plugin.nothingLeft());
}

INSTANTIATE_TEST_SUITE_P(Streams, Gap, testing::ValuesIn(fixtures::gapStreams()),
                         stream_test::caseName<fixtures::GapStream>);

// Every decoding step but the first writes 50 silent frames and then the
// frame after them: the FrameBuffer grows several times within one step,
// keeps its room for the next, and hands it all out 4096 frames at most.
class GapStress : public Gap {};

TEST_P(GapStress, EveryStepFillsItsGapAndPlaysAsTheReferenceDoes) {
    const auto expected = reference();
    EXPECT_EQ(expected.size() / 4, file.samples.front().size()) << "the reference filled every gap whole";
    EXPECT_TRUE(expected == fixtures::packPcm(fixtures::gapFilledSamples(file, GetParam().removed), 16))
        << "the reference decoder fills the gaps as libFLAC does";
    playsAs(expected);
}

INSTANTIATE_TEST_SUITE_P(Streams, GapStress, testing::ValuesIn(fixtures::gapStressStreams()),
                         stream_test::caseName<fixtures::GapStream>);

}  // namespace
