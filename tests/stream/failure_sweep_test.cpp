// Every allocation and every dos call of opening, playing, seeking and
// closing failing in turn: never a crash, either a refusal or a handle that
// plays a true prefix of the stream, and nothing left behind.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/fixtures/fixtures.h"
#include "tests/stream/stream_test_helpers.h"
#include "tests/support/failure_sweep.h"

namespace {

constexpr uint32_t kRate = 4000;
constexpr int32_t kSeekTarget = 2;

bool isPrefix(const std::vector<uint8_t>& played, const std::vector<uint8_t>& whole) {
    return played.size() <= whole.size() && std::equal(played.begin(), played.end(), whole.begin());
}

class FailureSweep : public testing::Test {
protected:
    FailureSweep() {
        fixtures::FlacSpec spec;
        spec.sampleRate = kRate;
        spec.frames = 4 * kRate;
        spec.blockSize = 1152;
        spec.seekTable = true;
        spec.comments = {"TITLE=Song", "ARTIST=Band", "ALBUM=Hits"};
        file = fixtures::writeFlac(scratch.path("sweep.flac"), spec);
        reference = fixtures::referencePcm(file.path);
    }

    // Open, play until -1, close: what a working handle delivers is the
    // stream from its start, whole when nothing failed.
    void playAll(kt::Injection& injection) { playAll(injection, file.path, reference); }
    static void playAll(kt::Injection& injection, const std::string& path, const std::vector<uint8_t>& reference) {
        kt::PluginHost& plugin = injection.host;
        const uint32_t handle = plugin.openStream(path);
        if (handle == 0) return;
        const kt::Playback played = plugin.playToEnd(handle);
        EXPECT_TRUE(played.ended);
        EXPECT_FALSE(played.overran);
        EXPECT_TRUE(isPrefix(played.pcm, reference)) << "delivered PCM that is not the stream's";
        if (!injection.hit()) {
            EXPECT_TRUE(played.pcm == reference) << "the untouched run must play the whole stream";
        }
        plugin.client().closeStream(handle);
    }

    kt::TempDir scratch;
    fixtures::FlacFile file;
    std::vector<uint8_t> reference;
};

TEST_F(FailureSweep, OpenPlayToTheEndClose) {
    const auto result = kt::sweep({}, [&](kt::Injection& injection) { playAll(injection); });
    EXPECT_GT(result.runs.at(kt::FailureKind::Allocation), 1u);
    EXPECT_GT(result.runs.at(kt::FailureKind::DosCall), 1u);
}

// Memory running out for good rather than one allocation failing.
TEST_F(FailureSweep, OpenPlayToTheEndCloseWithEveryLaterAllocationFailing) {
    kt::SweepConfig config;
    config.kinds = {kt::FailureKind::Allocation};
    config.everyLater = true;
    const auto result = kt::sweep(config, [&](kt::Injection& injection) { playAll(injection); });
    EXPECT_GT(result.runs.at(kt::FailureKind::Allocation), 1u);
}

// Frames missing: the refill that reaches the frame after the gap takes
// several writes, and the FrameBuffer grows for them.
TEST_F(FailureSweep, OpenPlayThroughAGapClose) {
    for (const auto& gap : fixtures::gapStreams()) {
        if (!gap.spec.stateTotalSamples) continue;  // the same decoding steps
        SCOPED_TRACE(gap.name);
        const auto gapFile = fixtures::writeGapStream(scratch.path(std::string(gap.name) + ".flac"), gap);
        const auto decoded = fixtures::referenceDecode(gapFile.path, true);
        const auto gapReference = fixtures::packPcm(decoded.samples, decoded.bitsPerSample);
        const auto result =
            kt::sweep({}, [&](kt::Injection& injection) { playAll(injection, gapFile.path, gapReference); });
        EXPECT_GT(result.runs.at(kt::FailureKind::Allocation), 1u);
        EXPECT_GT(result.runs.at(kt::FailureKind::DosCall), 1u);
    }
}

// Fifty silent frames before every frame: the FrameBuffer grows in the
// middle of a step and keeps that room for the next; each of its
// allocations failing in turn.
TEST_F(FailureSweep, OpenPlayThroughAGapInEveryStepClose) {
    for (const auto& gap : fixtures::gapStressStreams()) {
        SCOPED_TRACE(gap.name);
        const auto gapFile = fixtures::writeGapStream(scratch.path(std::string(gap.name) + ".flac"), gap);
        const auto decoded = fixtures::referenceDecode(gapFile.path, true);
        const auto gapReference = fixtures::packPcm(decoded.samples, decoded.bitsPerSample);
        kt::SweepConfig config;
        config.kinds = {kt::FailureKind::Allocation};
        const auto result =
            kt::sweep(config, [&](kt::Injection& injection) { playAll(injection, gapFile.path, gapReference); });
        EXPECT_GT(result.runs.at(kt::FailureKind::Allocation), 1u);
    }
}

TEST_F(FailureSweep, OpenSeekInTheMiddleClose) {
    const auto fromTarget = stream_test::pcmFrom(reference, uint64_t{kSeekTarget} * kRate);
    kt::sweep({}, [&](kt::Injection& injection) {
        kt::PluginHost& plugin = injection.host;
        const uint32_t handle = plugin.openStream(file.path);
        if (handle == 0) return;
        const int32_t sought = plugin.client().seekStream(handle, kSeekTarget);
        const kt::Playback played = plugin.playToEnd(handle);
        EXPECT_TRUE(played.ended);
        if (sought == kSeekTarget) {
            EXPECT_TRUE(isPrefix(played.pcm, fromTarget));
            if (!injection.hit()) {
                EXPECT_TRUE(played.pcm == fromTarget);
            }
        } else {
            EXPECT_EQ(sought, -1);
            EXPECT_TRUE(isPrefix(played.pcm, reference)) << "a failed seek moved playback";
        }
        plugin.client().closeStream(handle);
    });
}

}  // namespace
