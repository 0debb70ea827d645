// SeekStream from the host's side: after a seek to second s the stream
// plays on from sample s × rate exactly; refused targets leave playback as
// it was; a seek libFLAC cannot finish ends the stream cleanly.
#include <gtest/gtest.h>

#include <climits>

#include "tests/fixtures/fixtures.h"
#include "tests/stream/hand_built_stream.h"
#include "tests/stream/stream_test_helpers.h"

namespace {

using stream_test::pcmFrom;

constexpr uint32_t kRate = 4000;
constexpr uint64_t kSeconds = 6;

struct SeekCase {
    const char* name;
    fixtures::FlacSpec spec;
    bool byProgram = false;
};
void PrintTo(const SeekCase& c, std::ostream* os) { *os << c.name; }

fixtures::FlacSpec seekable(uint32_t blockSize, bool seekTable, std::vector<uint32_t> blockSizes = {}) {
    fixtures::FlacSpec spec;
    spec.sampleRate = kRate;
    spec.frames = kSeconds * kRate;
    spec.blockSize = blockSize;
    spec.blockSizes = std::move(blockSizes);
    spec.seekTable = seekTable;
    return spec;
}

const SeekCase kSeekCases[] = {
    {"fixed_1152", seekable(1152, false)},
    {"fixed_4608_seek_table", seekable(4608, true)},
    {"variable", seekable(0, false, {1000, 4608, 17, 333})},
    {"variable_seek_table", seekable(0, true, {1000, 4608, 17, 333})},
    {"program_seek_table", seekable(4096, true), true},
};

class Seek : public testing::TestWithParam<SeekCase> {
protected:
    fixtures::FlacFile write() {
        const SeekCase& c = GetParam();
        const std::string path = scratch.path(std::string(c.name) + ".flac");
        return c.byProgram ? fixtures::writeFlacWithProgram(path, c.spec) : fixtures::writeFlac(path, c.spec);
    }
    const host::PluginClient& client() { return plugin.client(); }

    kt::TempDir scratch;
    kt::PluginHost plugin;
};

// Seeks in turn, each after the stream has played to its end, so every
// seek but the first also starts an ended stream again.
TEST_P(Seek, PlaysOnFromTheTargetSample) {
    const auto file = write();
    const auto reference = fixtures::referencePcm(file.path);
    const uint32_t handle = plugin.openStream(file.path);
    ASSERT_NE(handle, 0u);
    kt::Playback start;
    stream_test::decodeOnce(plugin, handle, start);
    stream_test::decodeOnce(plugin, handle, start);

    for (int32_t s : {3, 0, 5, 1, 2}) {
        SCOPED_TRACE(s);
        ASSERT_EQ(client().seekStream(handle, s), s);
        EXPECT_EQ(client().getAttribute(handle, host::AttrPosition), static_cast<uint32_t>(s));
        const auto played = plugin.playToEnd(handle);
        EXPECT_TRUE(played.pcm == pcmFrom(reference, uint64_t(s) * kRate)) << "PCM after the seek differs";
        EXPECT_EQ(played.results.back(), -1);
    }
    client().closeStream(handle);
    EXPECT_TRUE(plugin.nothingLeft());
}

TEST_P(Seek, RefusedTargetsLeavePlaybackAsItWas) {
    const auto file = write();
    const auto reference = fixtures::referencePcm(file.path);
    const uint32_t handle = plugin.openStream(file.path);
    ASSERT_NE(handle, 0u);
    kt::Playback played;
    stream_test::decodeOnce(plugin, handle, played);
    stream_test::decodeOnce(plugin, handle, played);
    const uint32_t position = client().getAttribute(handle, host::AttrPosition);

    for (int32_t s : {int32_t(kSeconds), int32_t(kSeconds) + 1, 1000, INT32_MAX, -1, -2, INT32_MIN}) {
        EXPECT_EQ(client().seekStream(handle, s), -1) << s;
        EXPECT_EQ(client().getAttribute(handle, host::AttrPosition), position) << s;
    }
    const auto rest = plugin.playToEnd(handle);
    played.pcm.insert(played.pcm.end(), rest.pcm.begin(), rest.pcm.end());
    EXPECT_TRUE(played.pcm == reference) << "playback did not continue bit for bit";
    client().closeStream(handle);
    EXPECT_TRUE(plugin.nothingLeft());
}

INSTANTIATE_TEST_SUITE_P(Files, Seek, testing::ValuesIn(kSeekCases),
                         stream_test::caseName<SeekCase>);

class SeekEdges : public testing::Test {
protected:
    const host::PluginClient& client() { return plugin.client(); }
    kt::TempDir scratch;
    kt::PluginHost plugin;
};

// Without a hook nothing is decoded at opening; a seek to 0 decodes the
// first frame and the whole stream plays.
TEST_F(SeekEdges, SeekToZeroStartsAStreamOpenedWithoutHook) {
    const auto file = fixtures::writeFlac(scratch.path("s.flac"), seekable(1152, false));
    const uint32_t handle = plugin.openStream(file.path, stream_test::withoutHook());
    ASSERT_NE(handle, 0u);
    kt::Playback before;
    EXPECT_EQ(stream_test::decodeOnce(plugin, handle, before), -1) << "no frame has been decoded yet";
    EXPECT_EQ(client().getAttribute(handle, host::AttrPosition), 0u);
    ASSERT_EQ(client().seekStream(handle, 0), 0);
    EXPECT_TRUE(plugin.playToEnd(handle).pcm == fixtures::referencePcm(file.path));
    client().closeStream(handle);
    EXPECT_TRUE(plugin.nothingLeft());
}

// A stream that does not state its length: negative targets are refused
// before libFLAC would search past every end and fail for good.
TEST_F(SeekEdges, NegativeTargetsOnAStreamOfUnstatedLength) {
    fixtures::FlacSpec spec = seekable(1152, false);
    spec.stateTotalSamples = false;
    const auto file = fixtures::writeFlac(scratch.path("unstated.flac"), spec);
    const auto reference = fixtures::referencePcm(file.path);
    const uint32_t handle = plugin.openStream(file.path);
    ASSERT_NE(handle, 0u);
    kt::Playback played;
    stream_test::decodeOnce(plugin, handle, played);
    EXPECT_EQ(client().seekStream(handle, -1), -1);
    EXPECT_EQ(client().seekStream(handle, INT32_MIN), -1);
    const auto rest = plugin.playToEnd(handle);
    played.pcm.insert(played.pcm.end(), rest.pcm.begin(), rest.pcm.end());
    EXPECT_TRUE(played.pcm == reference);
    ASSERT_EQ(client().seekStream(handle, 4), 4);
    EXPECT_TRUE(plugin.playToEnd(handle).pcm == pcmFrom(reference, 4 * kRate));
    client().closeStream(handle);
}

// A sparse stream whose frames are numbered beyond 2^32 samples: seconds
// times rate only fits 64 bits, the seek must land on that sample, and the
// position of the frames after it is their 64-bit first sample over the rate.
TEST_F(SeekEdges, ATargetBeyondTwoToTheThirtyTwoSamples) {
    constexpr uint32_t kBlock = 4096, kFrames = 5, rate = 48000;
    constexpr int32_t kTarget = 100001;  // 4 800 048 000 samples
    const uint64_t targetSample = uint64_t(kTarget) * rate;
    const uint64_t firstFrame = targetSample / kBlock - 2;
    std::vector<std::vector<int32_t>> samples(2, std::vector<int32_t>(kFrames * kBlock));
    for (uint32_t i = 0; i < kFrames * kBlock; ++i) {
        samples[0][i] = static_cast<int16_t>(i * 7);
        samples[1][i] = static_cast<int16_t>(~i);
    }
    std::vector<fixtures::VerbatimFrame> frames;
    for (uint32_t i = 0; i < kFrames; ++i) {
        fixtures::VerbatimFrame f;
        f.firstSample = uint64_t(i) * kBlock;  // where its samples come from
        f.frameNumber = firstFrame + i;        // what its header says
        f.blockSize = kBlock;
        f.sampleRate = rate;
        frames.push_back(f);
    }
    fixtures::StreamInfo info;
    info.minBlockSize = info.maxBlockSize = kBlock;
    info.sampleRate = rate;
    info.channels = 2;
    info.bitsPerSample = 16;
    info.totalSamples = (firstFrame + kFrames) * kBlock;
    const std::string path = scratch.path("sparse.flac");
    stream_test::writeHandBuiltFlac(path, info, frames, samples);

    const uint32_t handle = plugin.openStream(path);
    ASSERT_NE(handle, 0u);
    ASSERT_EQ(client().seekStream(handle, kTarget), kTarget);
    EXPECT_EQ(client().getAttribute(handle, host::AttrPosition), static_cast<uint32_t>(kTarget));
    kt::Playback played;
    stream_test::decodeOnce(plugin, handle, played);
    EXPECT_EQ(client().getAttribute(handle, host::AttrPosition), static_cast<uint32_t>((firstFrame + 3) * kBlock / rate))
        << "the next frame's first sample, beyond 2^32, over the rate";
    const auto rest = plugin.playToEnd(handle);
    played.pcm.insert(played.pcm.end(), rest.pcm.begin(), rest.pcm.end());
    const uint64_t from = targetSample - firstFrame * kBlock;
    ASSERT_EQ(played.pcm.size(), (kFrames * kBlock - from) * 4);
    EXPECT_EQ(static_cast<int16_t>((played.pcm[0] << 8) | played.pcm[1]), static_cast<int16_t>(from * 7));
    EXPECT_EQ(static_cast<int16_t>((played.pcm[2] << 8) | played.pcm[3]), static_cast<int16_t>(~from));
    client().closeStream(handle);
    EXPECT_TRUE(plugin.nothingLeft());
}

// A frame may be deeper than STREAMINFO says: whether a seek fetches its
// target frame whole follows the frame's own depth. Here 24-bit frames of
// 1500 samples in a stream said to be 16-bit, each of music and then of
// values whose low 8 bits are zero; second 1 lies in that tail, which
// trimmed alone would be shifted exactly instead of dithered.
TEST_F(SeekEdges, AFrameDeeperThanStreamInfoSaysSeeksAsItPlays) {
    constexpr uint32_t kRate = 1000, kBlock = 1500, kFrames = 2;
    std::vector<std::vector<int32_t>> samples(2, std::vector<int32_t>(kFrames * kBlock));
    for (uint32_t i = 0; i < kFrames * kBlock; ++i) {
        const bool tail = i % kBlock >= kBlock / 2;
        const auto music = static_cast<int32_t>(i * 7919 % 60001) - 30000;
        samples[0][i] = tail ? music * 256 : music;
        samples[1][i] = tail ? -music * 256 : -music;
    }
    std::vector<fixtures::VerbatimFrame> frames;
    for (uint32_t k = 0; k < kFrames; ++k) {
        fixtures::VerbatimFrame f;
        f.firstSample = k * kBlock;
        f.frameNumber = k;
        f.blockSize = kBlock;
        f.sampleRate = kRate;
        f.bitsPerSample = 24;
        frames.push_back(f);
    }
    fixtures::StreamInfo info;
    info.minBlockSize = info.maxBlockSize = kBlock;
    info.sampleRate = kRate;
    info.channels = 2;
    info.bitsPerSample = 16;
    info.totalSamples = kFrames * kBlock;
    const std::string path = scratch.path("deeper.flac");
    stream_test::writeHandBuiltFlac(path, info, frames, samples);

    const uint32_t handle = plugin.openStream(path);
    ASSERT_NE(handle, 0u);
    const auto whole = plugin.playToEnd(handle);
    ASSERT_EQ(whole.frames(), kFrames * kBlock);
    ASSERT_EQ(client().seekStream(handle, 1), 1);
    EXPECT_TRUE(plugin.playToEnd(handle).pcm == pcmFrom(whole.pcm, kRate)) << "the seek gave other bytes than playing";
    client().closeStream(handle);
    EXPECT_TRUE(plugin.nothingLeft());
}

// A failure in the middle of libFLAC's search: the seek answers -1, the
// FrameBuffer's remaining frames still come, then -1 for good.
class FailedSeek : public SeekEdges, public testing::WithParamInterface<sim::DosOp> {};

TEST_P(FailedSeek, DeliversWhatTheFrameBufferHoldsThenEnds) {
    const auto file = fixtures::writeFlac(scratch.path("f.flac"), seekable(4608, true));
    const auto reference = fixtures::referencePcm(file.path);
    const uint32_t handle = plugin.openStream(file.path);
    ASSERT_NE(handle, 0u);
    kt::Playback played;
    ASSERT_EQ(stream_test::decodeOnce(plugin, handle, played), 4096);  // 512 frames of the first block remain

    plugin.system().dos().failCall(GetParam(), 1);
    EXPECT_EQ(client().seekStream(handle, 3), -1);
    plugin.system().dos().clearFailures();
    EXPECT_EQ(stream_test::decodeOnce(plugin, handle, played), 512);
    EXPECT_EQ(stream_test::decodeOnce(plugin, handle, played), -1);
    EXPECT_EQ(stream_test::decodeOnce(plugin, handle, played), -1);
    EXPECT_EQ(played.pcm, std::vector<uint8_t>(reference.begin(), reference.begin() + 4608 * 4));
    EXPECT_EQ(client().seekStream(handle, 1), -1) << "the decoder stays in its error state";
    client().closeStream(handle);
    EXPECT_TRUE(plugin.nothingLeft());
}

INSTANTIATE_TEST_SUITE_P(Injected, FailedSeek, testing::Values(sim::DosOp::Seek64, sim::DosOp::Read),
                         [](const auto& info) {
                             return std::string(info.param == sim::DosOp::Seek64 ? "seek" : "read");
                         });

// A deep stream's seek fetches its target frame a second time, whole. When
// that refetch fails after writing, the seek has landed all the same: a
// fresh seek to the target plays on from it. When the fresh seek fails too,
// the seek answers -1 and nothing plays. A 24-bit stream of 500 Hz with
// frames of 100, 500 and 300 samples, opened without a hook (the shape of a
// fuzz input that played 4096 frames after a failed seek): second 1 lies in
// the 500-sample frame, whose refetch needs a larger FrameBuffer.
struct RefetchFailure {
    const char* name;
    bool everyLater;  // the fresh seek's allocation fails as well
    int32_t answer;
};
void PrintTo(const RefetchFailure& c, std::ostream* os) { *os << c.name; }

const RefetchFailure kRefetchFailures[] = {
    {"refetch_allocation_fails", false, 1},
    {"every_allocation_from_the_refetch_on_fails", true, -1},
};

class FailedRefetch : public SeekEdges, public testing::WithParamInterface<RefetchFailure> {};

TEST_P(FailedRefetch, LandsOrPlaysNothing) {
    const RefetchFailure& c = GetParam();
    fixtures::FlacSpec spec;
    spec.sampleRate = 500;
    spec.bitsPerSample = 24;
    spec.frames = 1000;
    spec.blockSizes = {100, 500, 300};
    const auto file = fixtures::writeFlac(scratch.path("deep.flac"), spec);
    const auto reference = fixtures::referencePcm(file.path);
    sim::Memory& memory = plugin.system().memory();
    // The refetch's FrameBuffer is the last allocation of a seek that works.
    const uint32_t clean = plugin.openStream(file.path, stream_test::withoutHook());
    ASSERT_NE(clean, 0u);
    const uint64_t start = memory.allocationCount();
    ASSERT_EQ(client().seekStream(clean, 1), 1);
    const uint64_t refetch = memory.allocationCount() - start;
    client().closeStream(clean);

    const uint32_t handle = plugin.openStream(file.path, stream_test::withoutHook());
    ASSERT_NE(handle, 0u);
    kt::Playback before;
    EXPECT_EQ(stream_test::decodeOnce(plugin, handle, before), -1) << "no frame has been decoded yet";
    memory.failAllocation(refetch, c.everyLater);
    const int32_t answer = client().seekStream(handle, 1);
    memory.clearFailures();
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(client().getAttribute(handle, host::AttrPosition), 1u);
    const auto played = plugin.playToEnd(handle);
    if (c.answer == 1) {
        EXPECT_TRUE(played.pcm == pcmFrom(reference, 500)) << "the seek did not play on from its target";
    } else {
        EXPECT_TRUE(played.pcm.empty()) << "a failed seek played " << played.pcm.size() / 4 << " frames";
        EXPECT_EQ(client().seekStream(handle, 0), -1) << "the decoder stays in its error state";
    }
    client().closeStream(handle);
    EXPECT_TRUE(plugin.nothingLeft());
}

INSTANTIATE_TEST_SUITE_P(Deep, FailedRefetch, testing::ValuesIn(kRefetchFailures),
                         stream_test::caseName<RefetchFailure>);

}  // namespace
