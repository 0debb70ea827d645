// The reference PCM: the flac program's decode brought to the plug-in's
// output format.
#include <gtest/gtest.h>

#include "tests/fixtures/fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

struct ScaleCase {
    int32_t sample;
    uint32_t bits;
    int16_t expected;
};

// Depths below 16 bits shift up: 7 at 4 bits becomes 7 << 12, or 0x7000. Deeper samples lose their
// low bits rounding downward, not toward zero, so at 20 bits -1 stays -1 while 15 becomes 0.
TEST(PcmPacking, ScalesEveryDepthToSixteenBits) {
    const ScaleCase cases[] = {
        {-2, 16, -2},           {32767, 16, 32767},        {-32768, 16, -32768},
        {7, 4, 0x7000},         {-8, 4, -32768},           {-1, 4, -4096},
        {127, 8, 0x7F00},       {-128, 8, -32768},         {-1, 8, -256},
        {2047, 12, 0x7FF0},     {-2048, 12, -32768},
        {0x7FFFF, 20, 0x7FFF},  {-0x80000, 20, -32768},    {-1, 20, -1},   {15, 20, 0},
        {0x7FFFFF, 24, 0x7FFF}, {-0x800000, 24, -32768},   {-1, 24, -1},   {0x1FF, 24, 1},
        {INT32_MAX, 32, 0x7FFF}, {INT32_MIN, 32, -32768},  {-1, 32, -1},   {0xFFFF, 32, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fixtures::toSixteenBits(c.sample, c.bits), c.expected) << c.sample << " at " << c.bits << " bits";
    }
}

TEST(PcmPacking, PacksBigEndianStereoChannelZeroFirst) {
    // The outer list holds channels and the inner ones their samples, so this is one stereo frame
    // and not two mono ones.
    EXPECT_EQ(fixtures::packPcm({{-2}, {1}}, 16), (std::vector<uint8_t>{0xFF, 0xFE, 0x00, 0x01}));
    EXPECT_EQ(fixtures::packPcm({{0x1234, -1}}, 16), (std::vector<uint8_t>{0x12, 0x34, 0x12, 0x34, 0xFF, 0xFF, 0xFF, 0xFF}))
        << "mono fills both halves";
    EXPECT_EQ(fixtures::packPcm({{1}, {2}, {3}}, 16), (std::vector<uint8_t>{0, 1, 0, 2})) << "channels 0 and 1 only";
    // Reduction comes before packing: 0x123456 loses its low byte to give 0x1234, and its
    // negative, 0xEDCBAA in 24 bits, gives 0xEDCB.
    EXPECT_EQ(fixtures::packPcm({{0x123456}, {-0x123456}}, 24), (std::vector<uint8_t>{0x12, 0x34, 0xED, 0xCB}));
}

struct ReferenceCase {
    uint32_t channels;
    uint32_t bits;
};

TEST(ReferencePcm, IsTheGeneratedSamplesPacked) {
    const ReferenceCase cases[] = {{1, 16}, {2, 16}, {3, 16}, {2, 24}, {1, 12}, {2, 4}, {2, 32}, {6, 20}};
    kt::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels at " + std::to_string(c.bits) + " bits");
        fixtures::FlacSpec spec;
        spec.channels = c.channels;
        spec.bitsPerSample = c.bits;
        spec.frames = 3000;
        spec.signal = fixtures::SignalKind::Extremes;
        const auto file = fixtures::writeFlac(dir.path("reference.flac"), spec);
        const auto pcm = fixtures::referencePcm(file.path);
        // Each sample frame takes 4 bytes, two 16-bit halves, whatever the source's channel count:
        // mono is doubled and channels past the second are dropped.
        EXPECT_EQ(pcm.size(), 3000u * 4);
        // Up to 16 bits the samples only need packing. Deeper files are compared through
        // reducedPcm, which also takes the frame layout read from the file.
        if (c.bits <= 16) {
            EXPECT_EQ(pcm, fixtures::packPcm(file.samples, c.bits));
        } else {
            EXPECT_EQ(pcm, fixtures::reducedPcm(file.samples, c.bits, fixtures::frameLayout(file.path)));
        }
    }
}

TEST(ReferencePcm, ThrowsWhenTheProgramCannotDecode) {
    kt::TempDir dir;
    const auto file = fixtures::writeFlac(dir.path("broken.flac"), {});
    // One damaged frame is enough: the reference must throw and not hand back partial PCM that a
    // test might then compare against.
    fixtures::flipInFrame(file, 0);
    EXPECT_THROW(fixtures::referencePcm(file.path), std::runtime_error);
}

TEST(ProgramRun, CapturesOutputErrorsAndExitCode) {
    // printf adds no newline, so both streams can be compared exactly. A non-zero exit is returned
    // as a result, while a program that cannot be started throws.
    const auto run = fixtures::runProgram({"/bin/sh", "-c", "printf 'out'; printf 'err' >&2; exit 3"});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(std::string(run.output.begin(), run.output.end()), "out");
    EXPECT_EQ(run.errors, "err");
    EXPECT_THROW(fixtures::runProgram({"/nonexistent/program"}), std::runtime_error);
}

}  // namespace
