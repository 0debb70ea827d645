// Deep streams reach 16 bits through dither: on a quiet sine the plug-in's
// harmonics stay far below truncation's and its mean error near zero;
// silence and wasted bits stay exact; the frame after a gap's silence is
// dithered as the model says. (Seeks: the player's tests; the generator's
// structure: dither_measurement_test.cpp.)
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>

#include "tests/fixtures/fixtures.h"
#include "tests/stream/stream_test_helpers.h"
#include "tests/support/unit_circle.h"

namespace {

using fixtures::FlacSpec;
using fixtures::SignalKind;

// 24-bit stereo, blocks of 4096.
FlacSpec deep(uint32_t rate, uint64_t frames, SignalKind signal) {
    return {.sampleRate = rate, .bitsPerSample = 24, .frames = frames, .signal = signal};
}

std::vector<int32_t> channelOf(const std::vector<uint8_t>& pcm, uint32_t c) {
    std::vector<int32_t> out(pcm.size() / 4);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<int16_t>((pcm[i * 4 + 2 * c] << 8) | pcm[i * 4 + 2 * c + 1]);
    return out;
}

// The strongest of the 2nd to 9th harmonic against the fundamental, in dB,
// for a signal whose fundamental makes `cycles` whole cycles in every
// `period` samples (the DFT basis then repeats every `period` samples).
double strongestHarmonicDb(const std::vector<double>& x, uint64_t cycles, uint64_t period) {
    std::vector<std::complex<double>> basis(period);
    for (uint64_t k = 0; k < period; ++k) basis[k] = kt::unitCircle(-2 * M_PI * static_cast<double>(k) / period);
    const auto magnitude = [&](uint64_t harmonic) {
        std::complex<double> sum = 0;
        for (size_t i = 0; i < x.size(); ++i) sum += x[i] * basis[(harmonic * cycles * i) % period];
        return std::abs(sum);
    };
    double strongest = 0;
    for (uint64_t h = 2; h <= 9; ++h) strongest = std::max(strongest, magnitude(h));
    return 20 * std::log10(strongest / magnitude(1));
}

class Dither : public testing::Test {
protected:
    kt::TempDir scratch;
    kt::PluginHost plugin;

    std::vector<uint8_t> play(const std::string& path) {
        const uint32_t handle = plugin.openStream(path);
        EXPECT_NE(handle, 0u);
        const kt::Playback played = plugin.playToEnd(handle);
        plugin.client().closeStream(handle);
        EXPECT_TRUE(plugin.nothingLeft());
        return played.pcm;
    }
};

TEST_F(Dither, QuietSineHasNoHarmonicsAndNoBias) {
    constexpr uint32_t kRate = 44100;
    const auto file = fixtures::writeFlac(scratch.path("sine.flac"), deep(kRate, 10 * kRate, SignalKind::OneStepSine));
    const std::vector<int32_t> played = channelOf(play(file.path), 0);
    ASSERT_EQ(played.size(), file.spec.frames);

    std::vector<double> dithered(played.size()), truncated(played.size());
    double error = 0;
    for (size_t i = 0; i < played.size(); ++i) {
        const int32_t sample = file.samples[0][i];
        dithered[i] = played[i];
        truncated[i] = sample >> 8;
        error += played[i] - sample / 256.0;
    }
    // 1 kHz at 44.1 kHz: 10 cycles every 441 samples.
    const double ditheredDb = strongestHarmonicDb(dithered, 10, 441);
    const double truncatedDb = strongestHarmonicDb(truncated, 10, 441);
    EXPECT_LE(ditheredDb, truncatedDb - 30) << "dithered " << ditheredDb << " dB, truncated " << truncatedDb << " dB";
    EXPECT_LT(std::abs(error / played.size()), 0.02) << "mean error in steps";
}

// Wasted low bits and digital silence lose nothing in the reduction, so
// they play as the reference decoder's samples shifted down.
TEST_F(Dither, ExactWhereNothingIsDropped) {
    for (SignalKind signal : {SignalKind::MusicLowBitsZero, SignalKind::Silence}) {
        const auto file = fixtures::writeFlac(scratch.path("exact.flac"), deep(48000, 30000, signal));
        const fixtures::ReferenceDecode decoded = fixtures::referenceDecode(file.path);
        ASSERT_TRUE(decoded.ok());
        EXPECT_TRUE(play(file.path) == fixtures::packPcm(decoded.samples, 24)) << static_cast<int>(signal);
    }
}

// A 24-bit stream whose 99-sample frame is cut out: libFLAC writes its 99
// silent samples and then the next frame within one decoding step, so that
// frame starts 99 elements into the FrameBuffer, where its sample arrays
// and the FrameBuffer are aligned differently. The silence is shifted
// exactly, the frame dithered whole, each sample by its own position.
TEST_F(Dither, TheFrameAfterAGapWhoseSilenceIsNotWholeVectors) {
    fixtures::GapStream gap{"deep_skip_99",
                            {.sampleRate = 8099,
                             .bitsPerSample = 24,
                             .frames = 4099 * 6,
                             .blockSizes = {4000, 99},
                             .stateTotalSamples = true},
                            {3},
                            1,
                            true};
    const fixtures::FlacFile file = fixtures::writeGapStream(scratch.path("deep_gap.flac"), gap);
    const fixtures::ReferenceDecode decoded = fixtures::referenceDecode(file.path, true);
    ASSERT_TRUE(decoded.ok()) << decoded.errors;
    ASSERT_TRUE(decoded.samples == fixtures::gapFilledSamples(file, gap.removed))
        << "the reference decoder fills the gap as libFLAC does";
    std::vector<fixtures::FrameSpan> frames;
    for (const fixtures::FrameInfo& frame : file.frames) frames.push_back({frame.firstSample, frame.blockSize});
    const std::vector<uint8_t> expected = fixtures::reducedPcm(decoded.samples, 24, frames);
    EXPECT_TRUE(play(file.path) == expected) << "the PCM differs from the reference decode brought to 16 bits";
}

}  // namespace
