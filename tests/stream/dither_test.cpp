// Deep streams reach 16 bits through dither: on a quiet sine the plug-in's
// harmonics stay far below truncation's and its mean error near zero;
// silence and wasted bits stay exact; a seek gives the same bytes as
// playing from the start.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>

#include "tests/fixtures/fixtures.h"
#include "tests/stream/stream_test_helpers.h"

namespace {

using fixtures::FlacSpec;
using fixtures::SignalKind;

FlacSpec spec(uint32_t rate, uint32_t channels, uint32_t bits, uint64_t frames, SignalKind signal) {
    FlacSpec s;
    s.sampleRate = rate;
    s.channels = channels;
    s.bitsPerSample = bits;
    s.frames = frames;
    s.blockSize = 4096;
    s.signal = signal;
    s.seekTable = true;
    return s;
}

std::vector<int32_t> channelOf(const std::vector<uint8_t>& pcm, uint32_t c) {
    std::vector<int32_t> out(pcm.size() / 4);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<int16_t>((pcm[i * 4 + 2 * c] << 8) | pcm[i * 4 + 2 * c + 1]);
    return out;
}

// sin and cos by their series after reduction to [-pi, pi]: the C
// library's sin is not usable under the PowerPC emulator.
std::complex<double> unit(double angle) {
    angle = std::fmod(angle, 2 * M_PI);
    if (angle > M_PI) angle -= 2 * M_PI;
    double term = 1, c = 0, s = 0;
    for (int k = 0; k < 40; ++k) {
        if (k % 4 == 0) c += term;
        if (k % 4 == 1) s += term;
        if (k % 4 == 2) c -= term;
        if (k % 4 == 3) s -= term;
        term *= angle / (k + 1);
    }
    return {c, s};
}

// The magnitude of the DFT bin `bin` of `x` (length `n`), in signal units.
double binMagnitude(const std::vector<double>& x, uint64_t bin) {
    std::complex<double> sum = 0;
    const size_t n = x.size();
    for (size_t i = 0; i < n; ++i) sum += x[i] * unit(-2 * M_PI * static_cast<double>((bin * i) % n) / n);
    return std::abs(sum);
}

double strongestHarmonicDb(const std::vector<double>& x, uint64_t fundamentalBin) {
    double strongest = 0;
    for (uint64_t h = 2; h <= 9; ++h) strongest = std::max(strongest, binMagnitude(x, h * fundamentalBin));
    return 20 * std::log10(strongest / binMagnitude(x, fundamentalBin));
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
    const auto file = fixtures::writeFlac(scratch.path("sine.flac"), spec(kRate, 2, 24, 10 * kRate, SignalKind::OneStepSine));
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
    const uint64_t fundamental = 10 * 1000;  // 1 kHz over 10 s
    const double ditheredDb = strongestHarmonicDb(dithered, fundamental);
    const double truncatedDb = strongestHarmonicDb(truncated, fundamental);
    EXPECT_LE(ditheredDb, truncatedDb - 30) << "dithered " << ditheredDb << " dB, truncated " << truncatedDb << " dB";
    EXPECT_LT(std::abs(error / played.size()), 0.02) << "mean error in steps";
}

// Wasted low bits and digital silence lose nothing in the reduction, so
// they play as the reference decoder's samples shifted down.
TEST_F(Dither, ExactWhereNothingIsDropped) {
    for (SignalKind signal : {SignalKind::MusicLowBitsZero, SignalKind::Silence}) {
        const auto file = fixtures::writeFlac(scratch.path("exact.flac"), spec(48000, 2, 24, 30000, signal));
        const fixtures::ReferenceDecode decoded = fixtures::referenceDecode(file.path);
        ASSERT_TRUE(decoded.ok());
        EXPECT_TRUE(play(file.path) == fixtures::packPcm(decoded.samples, 24)) << static_cast<int>(signal);
    }
}

// The dither depends on the sample's position alone: a seek delivers what
// playing from the start delivers from there on.
TEST_F(Dither, SeekGivesTheBytesOfPlayingFromTheStart) {
    for (uint32_t bits : {24u, 20u}) {
        const auto file = fixtures::writeFlac(scratch.path("seek.flac"), spec(44100, 2, bits, 5 * 44100, SignalKind::Music));
        const std::vector<uint8_t> whole = play(file.path);
        ASSERT_EQ(whole, fixtures::referencePcm(file.path));
        for (int32_t second : {1, 3}) {
            const uint32_t handle = plugin.openStream(file.path);
            ASSERT_EQ(plugin.client().seekStream(handle, second), second);
            const kt::Playback fromThere = plugin.playToEnd(handle);
            plugin.client().closeStream(handle);
            const std::vector<uint8_t> tail(whole.begin() + second * 44100 * 4, whole.end());
            EXPECT_TRUE(fromThere.pcm == tail) << bits << " bits from " << second << " s";
        }
    }
}

}  // namespace
