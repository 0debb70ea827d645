// What each DecodeStream call answers: frames per call for the usual block
// sizes, the end of the stream, the element format, positionSeconds as the
// frame headers give it, and delivery stopping at a decoding error.
#include <gtest/gtest.h>

#include <numeric>

#include "tests/fixtures/fixtures.h"
#include "tests/stream/hand_built_stream.h"
#include "tests/stream/stream_test_helpers.h"

namespace {

using stream_test::handleAt;

// Plays small FLAC files through the plug-in one DecodeStream call at a time and compares the
// answers, the PCM and the handle's fields with values worked out beforehand. Encoded files serve
// for block sizes, positions and damage; hand-built ones serve where exact sample values or a
// missing sample rate matter. The stream stays one frame ahead: opening decodes the first frame,
// and a call that hands over the rest of a frame also decodes the next. Position and error checks
// depend on that, and handle fields are read before the stream is closed.
class Delivery : public testing::Test {
protected:
    fixtures::FlacFile write(const fixtures::FlacSpec& spec, const char* name = "stream.flac") {
        return fixtures::writeFlac(scratch.path(name), spec);
    }

    kt::TempDir scratch;
    kt::PluginHost plugin;
};

fixtures::FlacSpec stereo(uint64_t frames, uint32_t blockSize) {
    fixtures::FlacSpec spec;
    spec.frames = frames;
    spec.blockSize = blockSize;
    return spec;
}

struct CallCase {
    const char* name;
    uint32_t blockSize;
    uint64_t frames;
    // Its length also sets how many calls the test makes, so entries after the first -1 check that
    // the end stays the end.
    std::vector<int32_t> results;  // the answers of the first calls, in order
};
void PrintTo(const CallCase& c, std::ostream* os) { *os << c.name; }

// A call answers at most 4096 frames and does not join the rest of one block to the next. A block
// of 4608 thus comes as 4096 and 512; one of 65535 comes as fifteen times 4096 and then 4095, with
// the 10 samples of the last block in a call of their own.
const CallCase kCallCases[] = {
    {"block_4608", 4608, 4608 * 3, {4096, 512, 4096, 512, 4096, 512, -1}},
    {"block_4096", 4096, 4096 * 3, {4096, 4096, 4096, -1}},
    {"block_1152", 1152, 1152 * 4, {1152, 1152, 1152, 1152, -1}},
    {"last_frame_of_100", 4096, 4096 * 2 + 100, {4096, 4096, 100, -1, -1, -1, -1}},
    {"block_65535", 65535, 65535 + 10,
     {4096, 4096, 4096, 4096, 4096, 4096, 4096, 4096, 4096, 4096, 4096, 4096, 4096, 4096, 4096, 4095, 10, -1}},
};

class CallResults : public Delivery, public testing::WithParamInterface<CallCase> {};

TEST_P(CallResults, AnswerFramesPerCallThenMinusOneForever) {
    const CallCase& c = GetParam();
    fixtures::FlacSpec spec = stereo(c.frames, c.blockSize);
    spec.sampleRate = 8000;
    const auto file = write(spec);
    const uint32_t handle = plugin.openStream(file.path);
    ASSERT_NE(handle, 0u);
    kt::Playback played;
    // A fixed number of calls rather than a loop until -1, since the calls after the end are part
    // of what is tested. The helper gathers answers and PCM in played, so the PCM can be compared
    // as a whole afterwards.
    for (size_t i = 0; i < c.results.size(); ++i) stream_test::decodeOnce(plugin, handle, played);
    EXPECT_EQ(played.results, c.results);
    EXPECT_EQ(played.pcm, fixtures::referencePcm(file.path));
    EXPECT_EQ(handleAt(handle).frameBuffer.get(), 0u) << "the ended stream holds no FrameBuffer";
    EXPECT_EQ(handleAt(handle).frameCount.get(), 0u);
    plugin.client().closeStream(handle);
    EXPECT_TRUE(plugin.nothingLeft());
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, CallResults, testing::ValuesIn(kCallCases),
                         stream_test::caseName<CallCase>);

fixtures::StreamInfo streamInfo(uint32_t rate, uint32_t channels, uint32_t bits, uint64_t total,
                                uint32_t blockSize) {
    fixtures::StreamInfo info;
    info.minBlockSize = info.maxBlockSize = blockSize;
    info.sampleRate = rate;
    info.channels = channels;
    info.bitsPerSample = bits;
    info.totalSamples = total;
    return info;
}

TEST_F(Delivery, ElementsAreBigEndianChannelZeroFirst) {
    // Channel 0 holds -2, which is FF FE in big-endian 16-bit, and channel 1 holds 1, which is 00
    // 01. The values differ in both bytes, so swapped bytes or swapped channels would each show.
    const std::vector<std::vector<int32_t>> samples = {std::vector<int32_t>(16, -2), std::vector<int32_t>(16, 1)};
    fixtures::VerbatimFrame frame;
    frame.blockSize = 16;
    frame.sampleRate = 44100;
    const std::string path = scratch.path("minus_two_one.flac");
    stream_test::writeHandBuiltFlac(path, streamInfo(44100, 2, 16, 16, 16), {frame}, samples);

    const uint32_t handle = plugin.openStream(path);
    ASSERT_NE(handle, 0u);
    const auto played = plugin.playToEnd(handle);
    // Asserted first, because with no PCM delivered the loop below would compare nothing and pass.
    ASSERT_EQ(played.results, (std::vector<int32_t>{16, -1}));
    for (size_t i = 0; i < played.pcm.size(); i += 4) {
        ASSERT_EQ(std::vector<uint8_t>(played.pcm.begin() + i, played.pcm.begin() + i + 4),
                  (std::vector<uint8_t>{0xFF, 0xFE, 0x00, 0x01}));
    }
    plugin.client().closeStream(handle);
}

// After each call, positionSeconds tells the first sample of the frame most
// recently decoded (the one waiting for the next call) in whole seconds.
TEST_F(Delivery, PositionFollowsTheFrameHeaders) {
    fixtures::FlacSpec spec = stereo(20000, 0);
    spec.sampleRate = 1000;
    // The three sizes add up to 2000 and repeat, giving 30 frames over 20,000 samples. At 1000 Hz
    // a start at 999 falls just short of a second and one at 2000 exactly on it, so rounding up
    // instead of down would be noticed.
    spec.blockSizes = {983, 16, 1001};  // frames start at 983, 999, 2000, ..., 10000
    const auto file = write(spec);
    const uint32_t handle = plugin.openStream(file.path);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(plugin.client().getAttribute(handle, host::AttrPosition), 0u);

    std::vector<uint32_t> expected, seen;
    kt::Playback played;
    // Starts at 1 because opening has already decoded frame 0. Call k delivers frame k - 1 and
    // decodes frame k, whose first sample sets the position; the loop ends with the last frame
    // decoded but not yet delivered.
    for (size_t k = 1; k < file.frames.size(); ++k) {
        ASSERT_GT(stream_test::decodeOnce(plugin, handle, played), 0);
        expected.push_back(static_cast<uint32_t>(file.frames[k].firstSample / 1000));
        seen.push_back(plugin.client().getAttribute(handle, host::AttrPosition));
        EXPECT_EQ(handleAt(handle).positionSeconds.get(), static_cast<int64_t>(seen.back()));
    }
    EXPECT_EQ(seen, expected);
    // Entry i belongs to frame i + 1: entry 1 is frame 2, starting at 999, and entry 14 is frame
    // 15, starting at 10000 after five rounds of the three sizes.
    EXPECT_EQ(seen[1], 0u) << "frame starting at 999 is in second 0";
    EXPECT_EQ(seen[14], 10u) << "frame starting at 10000 is in second 10";
    stream_test::decodeOnce(plugin, handle, played);  // the last frame; nothing new is decoded
    EXPECT_EQ(plugin.client().getAttribute(handle, host::AttrPosition), expected.back());
    plugin.client().closeStream(handle);
}

TEST_F(Delivery, AFrameWithoutSampleRateLeavesThePosition) {
    // STREAMINFO states no rate; frames whose header defers to it carry 0.
    const uint32_t block = 1000;
    std::vector<std::vector<int32_t>> samples(2, std::vector<int32_t>(4 * block));
    std::iota(samples[0].begin(), samples[0].end(), 0);
    std::vector<fixtures::VerbatimFrame> frames;
    for (uint32_t i = 0; i < 4; ++i) {
        fixtures::VerbatimFrame f;
        f.firstSample = i * block;
        f.frameNumber = i;
        f.blockSize = block;
        f.sampleRate = i < 3 ? 500 : 0;  // 500 Hz coded in the header, then none
        frames.push_back(f);
    }
    const std::string path = scratch.path("no_rate.flac");
    stream_test::writeHandBuiltFlac(path, streamInfo(0, 2, 16, 4 * block, block), frames, samples);
    const uint32_t handle = plugin.openStream(path);
    ASSERT_NE(handle, 0u);
    // The total of 4000 samples is stated, but without a rate it gives no length in seconds.
    EXPECT_EQ(handleAt(handle).info.duration.get(), 0u);
    kt::Playback played;
    stream_test::decodeOnce(plugin, handle, played);  // frame 1 decoded: 1000 / 500
    EXPECT_EQ(plugin.client().getAttribute(handle, host::AttrPosition), 2u);
    stream_test::decodeOnce(plugin, handle, played);  // frame 2: 2000 / 500
    EXPECT_EQ(plugin.client().getAttribute(handle, host::AttrPosition), 4u);
    stream_test::decodeOnce(plugin, handle, played);  // frame 3 has rate 0
    // Frame 3 starts at sample 3000, which would be second 6 at the earlier 500 Hz. Staying at 4
    // shows that a frame with rate 0 neither reuses the last rate nor resets the position.
    EXPECT_EQ(plugin.client().getAttribute(handle, host::AttrPosition), 4u);
    // The missing rate affects only the position: the frame is still delivered in full, and the
    // stream then ends normally.
    EXPECT_EQ(stream_test::decodeOnce(plugin, handle, played), static_cast<int32_t>(block));
    EXPECT_EQ(stream_test::decodeOnce(plugin, handle, played), -1);
    plugin.client().closeStream(handle);
}

struct CrcCase {
    const char* name;
    // Counted from 0, so it equals the number of whole frames delivered before the first -1:
    // damage in frame 3 leaves three answers of 4096.
    size_t damagedFrame;
    std::vector<int32_t> results;
};
void PrintTo(const CrcCase& c, std::ostream* os) { *os << c.name; }

const CrcCase kCrcCases[] = {
    {"fourth_frame", 3, {4096, 4096, 4096, -1, -1}},
    {"last_frame", 5, {4096, 4096, 4096, 4096, 4096, -1, -1}},
    {"first_frame", 0, {-1, -1}},
};

class CrcDuringPlay : public Delivery, public testing::WithParamInterface<CrcCase> {};

TEST_P(CrcDuringPlay, DeliversTheFramesBeforeThenMinusOne) {
    const CrcCase& c = GetParam();
    const auto file = write(stereo(6 * 4096, 4096));
    // Must be taken before the damage is done, so that it holds the PCM of the intact file.
    const auto reference = fixtures::referencePcm(file.path);
    fixtures::flipInFrame(file, c.damagedFrame);

    const uint32_t handle = plugin.openStream(file.path);
    ASSERT_NE(handle, 0u) << "an error after the metadata does not refuse the stream";
    kt::Playback played;
    for (size_t i = 0; i < c.results.size(); ++i) stream_test::decodeOnce(plugin, handle, played);
    EXPECT_EQ(played.results, c.results);
    // Compares only as much of the reference as was played. With the first frame damaged both
    // sides are empty.
    EXPECT_EQ(played.pcm, std::vector<uint8_t>(reference.begin(), reference.begin() + played.pcm.size()));
    // The answer -1 is the same as at an ordinary end, so this flag is what tells that decoding
    // stopped on an error.
    EXPECT_EQ(handleAt(handle).errorFlag.get(), 1u);
    plugin.client().closeStream(handle);
    EXPECT_TRUE(plugin.nothingLeft());
}

INSTANTIATE_TEST_SUITE_P(Damage, CrcDuringPlay, testing::ValuesIn(kCrcCases),
                         stream_test::caseName<CrcCase>);

}  // namespace
