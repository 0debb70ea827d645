// Whole frames through our libFLAC's stream decoder and through the
// distribution's unchanged one (the differential check's two builds): the
// check that decoded samples fit the frame's bit depth, the channel
// decorrelations and the LPC restoration, on frames written by hand so
// that samples land on and beyond the limits. Each case also states what
// the unchanged library does: how many frames it delivers and how many
// "frame CRC mismatch" errors it reports (one per channel out of range;
// the lost sync each such frame leaves is compared, not counted).
#include <gtest/gtest.h>

#include <FLAC/stream_decoder.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "frame_writer.h"
#include "tests/differential/decoder_trace.h"

namespace {

using decoder_test::Coding;
using decoder_test::Frame;
using decoder_test::Subframe;

// The kind stays at Subframe's default. Since `residual` is left empty, frame() arrives at the
// same block size through either of its branches.
Subframe verbatim(std::vector<int64_t> samples) {
    Subframe s;
    s.samples = std::move(samples);
    return s;
}

// FIXED order 1: each sample is the one before plus its residual.
Subframe ramp(int64_t first, std::vector<int32_t> steps, unsigned parameter = 14) {
    // `first` is the one warm-up sample that order 1 needs, so the block holds one sample more
    // than `steps`. ramp(k15 - 3, {1, 1, 0, 1}) restores to 32765, 32766, 32767, 32767, 32768:
    // only the last sample leaves the 16-bit range.
    Subframe s;
    s.kind = Subframe::Kind::Fixed;
    s.fixedOrder = 1;
    s.samples = {first};
    s.residual = std::move(steps);
    s.riceParameter = parameter;
    return s;
}

// A block of `size` samples that stays at `level` and, at `at`, steps by `step`.
Subframe stepAt(uint32_t size, int64_t level, uint32_t at, int32_t step) {
    // The warm-up sample takes one place, hence size - 1 residuals; `size` must be at least 1 and
    // `at` below `size`. stepAt(4096, k15 - 100, 2049, 100) holds 32668 up to sample 2048 and
    // 32768 from 2049 to the end, and still counts as one error, since errors are per channel.
    std::vector<int32_t> steps(size - 1, 0);
    // Sample `at` is the warm-up plus the first `at` residuals, so residual at - 1 is the one that
    // moves it. Sample 0 has no residual: with `at` 0 the block stays flat.
    if (at > 0) steps[at - 1] = step;
    return ramp(level, steps, 14);
}

Frame frame(uint32_t bits, Coding coding, std::vector<Subframe> subframes, uint32_t number = 0) {
    Frame f;
    f.bitsPerSample = bits;
    f.coding = coding;
    f.frameNumber = number;
    f.subframes = std::move(subframes);
    // The first subframe alone sets the block size, so there must be at least one and the others
    // must have the same length. It is read from `f` because the parameter has just been moved
    // from. A predicted subframe counts its warm-up samples and residuals together: a ramp of four
    // steps gives 5.
    f.blockSize = static_cast<uint32_t>(f.subframes.front().kind == Subframe::Kind::Verbatim
                                            ? f.subframes.front().samples.size()
                                            : f.subframes.front().samples.size() + f.subframes.front().residual.size());
    return f;
}

// LPC with a pseudo-random signal: coefficients of a smooth predictor at
// `precision` and `shift`, residuals of `residualBits`, and now and then a
// spike of `spikeBits` that throws the samples far out and lets them come back.
Subframe lpc(uint32_t size, unsigned order, unsigned precision, int shift, unsigned residualBits, unsigned spikeBits,
             uint32_t seed, int64_t warmupScale) {
    // The engine's raw output is fixed by the C++ standard, unlike that of the library's
    // distributions, so taking remainders of it gives the same signal everywhere. The order of the
    // draws is part of the signal: coefficients, warm-up, then spike choice and value for each
    // residual.
    std::mt19937 random(seed);
    Subframe s;
    s.kind = Subframe::Kind::Lpc;
    s.precision = precision;
    s.shift = shift;
    // The largest coefficient that `precision` signed bits hold, 16383 for 15 bits.
    const int32_t limit = (1 << (precision - 1)) - 1;
    for (unsigned j = 0; j < order; ++j) {
        // About 1.5 times the last sample minus 0.5 times the one before, in units of 2^shift, so
        // a level signal predicts itself. With precision 15 and shift 14 the first would be 24576
        // and is clamped to 16383, about 1.0; with shift 13 it is 12288 and fits. Later
        // coefficients are only the wobble, -32 to 31.
        const int32_t base = j == 0 ? (1 << shift) + (1 << shift) / 2 : j == 1 ? -(1 << shift) / 2 : 0;
        const int32_t wobble = static_cast<int32_t>(random() % 64) - 32;
        s.coefficients.push_back(std::max(-limit, std::min(limit, base + wobble)));
    }
    for (unsigned j = 0; j < order; ++j)
        s.samples.push_back(static_cast<int64_t>(random() % (2 * warmupScale + 1)) - warmupScale);
    // Starting at `order` makes warm-up and residuals add up to `size` samples.
    for (uint32_t i = order; i < size; ++i) {
        // About one residual in 97 is a spike, some forty in a block of 4096.
        const bool spike = random() % 97 == 0;
        const unsigned bits = spike ? spikeBits : residualBits;
        // The values span -2^(bits - 2) to 2^(bits - 2) - 1: for 12 bits, -1024 to 1023. `bits`
        // must therefore be at least 2.
        s.residual.push_back(static_cast<int32_t>(random() % (1u << (bits - 1))) - (1 << (bits - 2)));
    }
    s.riceParameter = residualBits > 2 ? residualBits - 2 : 0;
    // Spikes need a larger Rice parameter, or their unary-coded quotients grow very long. A 16-bit
    // spike folds to less than 2^15, and parameter 12 leaves a quotient below 8. 14 is the largest
    // parameter that the 4-bit field can state, as 15 marks an escape.
    if (spikeBits > residualBits) s.riceParameter = std::min(14u, spikeBits - 4);
    return s;
}

// `frames` is a function, so a stream is built when its test runs, not when the tests are
// registered. `name` becomes part of the test's name and must be unique and alphanumeric.
struct Case {
    const char* name;
    std::function<std::vector<Frame>()> frames;
    unsigned framesDelivered;
    unsigned depthErrors;
};

class DecodedFrames : public ::testing::TestWithParam<Case> {};

TEST_P(DecodedFrames, MatchTheUnchangedLibrary) {
    const Case& c = GetParam();
    const auto bytes = decoder_test::flacStream(c.frames());
    const differential::Script script;
    const auto difference = differential::compareBuilds(bytes, script);
    // The message is evaluated only on failure, when `difference` holds a value. The check does
    // not end the test, so the counts below are reported too.
    EXPECT_FALSE(difference.has_value()) << *difference;

    // One trace is enough for the counts: the comparison above has tied the other build to it.
    const auto trace = differential::project::trace(bytes, script);
    unsigned frames = 0, depthErrors = 0;
    std::string events;
    for (const auto& event : trace) events += event.what + "\n";
    // The closing space keeps a longer status number that begins with the same digits from
    // matching.
    const std::string mismatch = "error " + std::to_string(int(FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH)) + " ";
    for (const auto& event : trace) {
        // rfind from position 0 can match only at the start of the text. Silent frames that
        // libFLAC puts in for lost ones count here as well.
        if (event.what.rfind("frame ", 0) == 0) ++frames;
        if (event.what.rfind(mismatch, 0) == 0) ++depthErrors;
    }
    EXPECT_EQ(frames, c.framesDelivered) << events;
    EXPECT_EQ(depthErrors, c.depthErrors) << events;
}

// One above the highest 16-bit sample: k15 - 1 and -k15 are the limits.
constexpr int64_t k15 = 1 << 15;

// In the stereo cases the coded values can be in range while the restored channel is not. Left
// 32767 with side -1 gives right 32768; side -1 with right -32768 gives left -32769; mid 32767
// with side 1 doubles to 65535 and gives left 32768, right 32767.
INSTANTIATE_TEST_SUITE_P(
    Frames, DecodedFrames,
    ::testing::Values(
        Case{"SixteenBitsAtTheLimits",
             [] { return std::vector<Frame>{frame(16, Coding::Independent, {ramp(k15 - 3, {1, 1, -1, 1}), ramp(-k15 + 2, {-1, -1, 1, -1})})}; },
             1, 0},
        Case{"OneChannelOneAboveAtTheLastSample",
             [] { return std::vector<Frame>{frame(16, Coding::Independent, {ramp(k15 - 3, {1, 1, 0, 1}), ramp(0, {0, 0, 0, 0})})}; },
             0, 1},
        Case{"OneChannelOneBelowAtTheFirstSample",
             [] { return std::vector<Frame>{frame(16, Coding::Independent, {ramp(0, {0, 0, 0, 0}), ramp(-k15, {-1, 1, 0, 0})})}; },
             0, 1},
        Case{"BothChannelsBeyond",
             [] { return std::vector<Frame>{frame(16, Coding::Independent, {ramp(k15 - 1, {1, -1, 0, 0}), ramp(-k15, {0, 0, -1, 1})})}; },
             0, 2},
        Case{"OneBeyondInsideALongBlock",
             [] { return std::vector<Frame>{frame(16, Coding::Independent, {stepAt(4096, k15 - 100, 2049, 100), stepAt(4096, 5, 7, 3)})}; },
             0, 1},
        Case{"EveryOtherFrameBeyond",
             [] {
                 std::vector<Frame> frames;
                 // Odd frames step from -32718 to -32769, even ones just to the limit, -32768.
                 // Three good frames and the silence before frames 2 and 4 make five; frame 5 is
                 // bad too, but nothing follows it.
                 for (uint32_t n = 0; n < 6; ++n)
                     frames.push_back(frame(16, Coding::Independent,
                                            {stepAt(1152, -k15 + 50, 300 + n, n % 2 ? -51 : -50), stepAt(1152, 0, 9, 1)}, n));
                 return frames;
             },
             // Each frame after a bad one is preceded by a silent frame in its place.
             5, 3},
        Case{"LeftSideGivesARightChannelBeyond",
             [] { return std::vector<Frame>{frame(16, Coding::LeftSide, {verbatim({k15 - 1, 0, -k15}), verbatim({-1, 0, 0})})}; },
             0, 1},
        Case{"LeftSideWithin",
             [] { return std::vector<Frame>{frame(16, Coding::LeftSide, {verbatim({k15 - 1, 0, -k15, 7}), verbatim({0, k15, -1, k15 + 7})})}; },
             1, 0},
        Case{"RightSideGivesALeftChannelBeyond",
             [] { return std::vector<Frame>{frame(16, Coding::RightSide, {verbatim({0, -1, 3}), verbatim({0, -k15, 2})})}; },
             0, 1},
        Case{"RightSideWithin",
             [] { return std::vector<Frame>{frame(16, Coding::RightSide, {verbatim({2 * k15 - 1, -2 * k15 + 1, 5, -5}), verbatim({-k15, k15 - 1, 1, 0})})}; },
             1, 0},
        Case{"MidSideOddSidesWithin",
             [] { return std::vector<Frame>{frame(16, Coding::MidSide, {verbatim({0, -1, 100, k15 - 2, -k15, -1, -1, -1}), verbatim({1, -1, -7, 1, 0, -2 * k15 + 1, 2 * k15 - 1, 7})})}; },
             1, 0},
        Case{"MidSideGivesALeftChannelBeyond",
             [] { return std::vector<Frame>{frame(16, Coding::MidSide, {verbatim({k15 - 1, 0}), verbatim({1, 0})})}; },
             0, 1},
        Case{"EightBits",
             [] { return std::vector<Frame>{frame(8, Coding::Independent, {ramp(126, {1, -1, -254 + 1, 0}), ramp(-127, {-1, 1, 1, 1}, 9)}), frame(8, Coding::Independent, {ramp(127, {1, 0, 0, 0}), ramp(0, {0, 0, 0, 0})}, 1)}; },
             1, 1},
        Case{"TwelveBits",
             [] { return std::vector<Frame>{frame(12, Coding::LeftSide, {verbatim({2047, -2048, 0}), verbatim({4095, -1, -2048})})}; },
             0, 1},
        Case{"TwentyBits",
             [] { return std::vector<Frame>{frame(20, Coding::Independent, {ramp((1 << 19) - 2, {1, -1}), ramp(-(1 << 19), {0, 1})}), frame(20, Coding::Independent, {ramp(-(1 << 19), {-1, 1}), ramp(0, {0, 0})}, 1)}; },
             1, 1},
        Case{"TwentyFourBits",
             [] { return std::vector<Frame>{frame(24, Coding::MidSide, {verbatim({(1 << 23) - 1, -(1 << 23), 0}), verbatim({1, 1, 1})})}; },
             0, 1},
        Case{"ThirtyTwoBitsNeverBeyond",
             [] {
                 // 64-bit values, because the side of two 32-bit channels needs 33 bits: top -
                 // bottom is 2^32 - 1.
                 const int64_t top = INT32_MAX, bottom = INT32_MIN;
                 return std::vector<Frame>{
                     frame(32, Coding::Independent, {verbatim({top, bottom, 0, -1}), verbatim({bottom, top, 1, 0})}, 0),
                     frame(32, Coding::LeftSide, {verbatim({top, bottom, 0, 5}), verbatim({top - bottom, bottom - top, -1, int64_t(1) << 32})}, 1),
                     frame(32, Coding::RightSide, {verbatim({bottom - top, top, 1, -3}), verbatim({top, bottom, 0, 7})}, 2),
                     frame(32, Coding::MidSide, {verbatim({top, bottom, 0, -1}), verbatim({(int64_t(1) << 32) - 1, -(int64_t(1) << 32), 1, 3})}, 3)};
             },
             4, 0},
        Case{"WideLpcThroughEveryRange",
             [] {
                 std::vector<Frame> frames;
                 for (uint32_t n = 0; n < 8; ++n) {
                     // Gives the orders 1, 6, 11, 16, 5, 10, 15 and 4, while the second channel
                     // runs through 12 to 16.
                     const unsigned order = 1 + (n * 5) % 16;
                     frames.push_back(frame(32, Coding::Independent,
                                            {lpc(4096, order, 15, 14, 12, 28, n, 1 << 14),
                                             lpc(4096, 12 + n % 5, 15, 13, 16, 30, 100 + n, int64_t(1) << 24)}, n));
                 }
                 return frames;
             },
             8, 0},
        Case{"LpcPastSixteenBitsAndBack",
             [] {
                 std::vector<Frame> frames;
                 // No depth error is expected, so the spikes must leave the samples within 24
                 // bits; other seeds or scales may change that.
                 for (uint32_t n = 0; n < 8; ++n)
                     frames.push_back(frame(24, Coding::Independent,
                                            {lpc(4096, 8, 12, 11, 8, 16, 200 + n, 1 << 13),
                                             lpc(4096, 12, 13, 12, 6, 14, 300 + n, 1 << 10)}, n));
                 return frames;
             },
             8, 0}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Two streams decoding at once, each in its own thread and decoder, give
// what each gives alone: no routine keeps anything between calls that
// another decoder could see (the AltiVec routine's history lives in
// registers and on its own stack).
TEST(DecodedFramesAtOnce, TwoStreamsInTwoThreadsDecodeAsAlone) {
    // The streams differ in seeds and in the first channel's orders, 4 to 7 against 12 to 15, so
    // state leaking from one decoder into the other would change the output.
    std::vector<std::vector<uint8_t>> streams;
    for (uint32_t which = 0; which < 2; ++which) {
        std::vector<Frame> frames;
        for (uint32_t n = 0; n < 6; ++n)
            frames.push_back(frame(32, Coding::Independent,
                                   {lpc(4096, 4 + which * 8 + n % 4, 15, 14, 12, 28, 1000 * which + n, 1 << 14),
                                    lpc(4096, 12, 14, 12, 8, 18, 500 + 1000 * which + n, 1 << 12)},
                                   n));
        streams.push_back(decoder_test::flacStream(frames));
    }
    const differential::Script script;
    std::vector<differential::Trace> alone;
    // The references are taken one after the other before any thread starts.
    for (const auto& bytes : streams) alone.push_back(differential::project::trace(bytes, script));

    // Sized in advance, with one counter per thread, so the threads need no lock.
    std::vector<unsigned> mismatches(streams.size(), 0);
    std::vector<std::thread> threads;
    // `which` is captured by value because the loop goes on changing it while the thread runs; the
    // rest is shared by reference.
    for (size_t which = 0; which < streams.size(); ++which)
        threads.emplace_back([&, which] {
            for (int round = 0; round < 20; ++round) {
                const auto trace = differential::project::trace(streams[which], script);
                // Comparing the lengths first keeps the loop below within both traces.
                bool same = trace.size() == alone[which].size();
                for (size_t i = 0; same && i < trace.size(); ++i) same = trace[i].what == alone[which][i].what;
                if (!same) ++mismatches[which];
            }
        });
    // Joining must come before the counters are read and before the vectors the threads refer to
    // are destroyed.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(mismatches, std::vector<unsigned>(streams.size(), 0u));
}

}  // namespace
