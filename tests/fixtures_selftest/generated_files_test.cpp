// Files from the generator decode, with the flac program, to exactly the
// samples generated, and have the shape they were asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/fixtures/fixtures.h"
#include "tests/fixtures_selftest/file_checks.h"
#include "tests/support/temp_dir.h"

namespace {

using fixtures::FlacSpec;
using fixtures::FrameWriter;
using fixtures_test::decodesToGenerated;
using fixtures_test::framesTileTheFile;

// Builds FLAC files from a FlacSpec in a temp directory and holds each result against the spec:
// the flac program's decode, the reported frame positions and the STREAMINFO fields read back from
// disk. A parameterised matrix crosses frame layout, sample depth and channel count, with
// specFor() turning a case into a spec. The separate tests vary one property at a time, such as
// block size, rate or length. The last tests take another route, where the flac program itself
// does the encoding.
enum class Layout { LibFlacFixed, VerbatimFixed, VerbatimVariable };

struct MatrixCase {
    Layout layout;
    uint32_t channels;
    uint32_t bitsPerSample;
};

FlacSpec specFor(const MatrixCase& c) {
    FlacSpec spec;
    spec.channels = c.channels;
    spec.bitsPerSample = c.bitsPerSample;
    // Ends on a short frame in every layout: 1152 + 1152 + 196, 1000 + 1000 + 500, and 16 + 1000 +
    // 333 + 1151.
    spec.frames = 2500;
    spec.signal = fixtures::SignalKind::Extremes;
    // Distinct for each format as long as depths stay below 100: stereo at 16 bits gives 216. The
    // three layouts of one format share the seed.
    spec.seed = c.channels * 100 + c.bitsPerSample;
    switch (c.layout) {
    case Layout::LibFlacFixed:
        spec.writer = FrameWriter::LibFlac;
        spec.blockSize = 1152;
        break;
    case Layout::VerbatimFixed:
        spec.writer = FrameWriter::Verbatim;
        spec.blockSize = 1000;
        break;
    case Layout::VerbatimVariable:
        // The list sets the frame sizes here, so blockSize and writer keep the spec's defaults.
        spec.blockSizes = {16, 1000, 333, 4608};
        break;
    }
    return spec;
}

class GeneratedMatrix : public ::testing::TestWithParam<MatrixCase> {};

TEST_P(GeneratedMatrix, DecodesToTheGeneratedSamples) {
    kt::TempDir dir;
    const FlacSpec spec = specFor(GetParam());
    const auto file = fixtures::writeFlac(dir.path("matrix.flac"), spec);
    EXPECT_TRUE(framesTileTheFile(file));
    EXPECT_TRUE(decodesToGenerated(file));

    // The decode doesn't compare every STREAMINFO field with the spec, so the block is read back
    // separately.
    const auto info = fixtures::readStreamInfo(fixtures::readFile(file.path));
    EXPECT_EQ(info.channels, spec.channels);
    EXPECT_EQ(info.bitsPerSample, spec.bitsPerSample);
    EXPECT_EQ(info.sampleRate, spec.sampleRate);
    EXPECT_EQ(info.totalSamples, spec.frames);
}

std::vector<MatrixCase> matrix() {
    std::vector<MatrixCase> cases;
    for (Layout layout : {Layout::LibFlacFixed, Layout::VerbatimFixed, Layout::VerbatimVariable}) {
        for (uint32_t bits : {4u, 8u, 12u, 16u, 20u, 24u, 32u}) {
            // 3 + bits % 6 picks one wider layout: 16 bits gives 7 channels, 20 gives 5, 24 gives
            // 3. That makes three cases per depth, 63 in all. Only 3, 5 and 7 come up for these
            // depths; the other widths are left to EveryChannelCountFromOneToEight.
            for (uint32_t channels = 1; channels <= 8; ++channels) {
                // Every depth in mono and stereo; the wider layouts once per depth.
                if (channels <= 2 || channels == 3 + bits % 6) cases.push_back({layout, channels, bits});
            }
        }
    }
    return cases;
}

std::string nameOf(const MatrixCase& c) {
    // Indexed by the enumerator's value, so the order must follow Layout, and a new layout needs
    // an entry here.
    static const char* layouts[] = {"LibFlac", "Verbatim", "Variable"};
    // Gives names like "Verbatim_2ch_16bit". googletest wants parameter names unique and made of
    // letters, digits and underscores, so all three fields go in.
    return std::string(layouts[static_cast<int>(c.layout)]) + "_" + std::to_string(c.channels) + "ch_" +
           std::to_string(c.bitsPerSample) + "bit";
}

std::string matrixName(const ::testing::TestParamInfo<MatrixCase>& info) { return nameOf(info.param); }

// googletest finds this by argument-dependent lookup, so it has to stay in MatrixCase's namespace;
// without it a failure would print the struct's raw bytes.
void PrintTo(const MatrixCase& c, std::ostream* os) { *os << nameOf(c); }

INSTANTIATE_TEST_SUITE_P(AllDepths, GeneratedMatrix, ::testing::ValuesIn(matrix()), matrixName);

TEST(GeneratedFiles, EveryChannelCountFromOneToEight) {
    kt::TempDir dir;
    for (uint32_t channels = 1; channels <= 8; ++channels) {
        for (FrameWriter writer : {FrameWriter::LibFlac, FrameWriter::Verbatim}) {
            SCOPED_TRACE(std::to_string(channels) + " channels, writer " + std::to_string(static_cast<int>(writer)));
            FlacSpec spec;
            spec.channels = channels;
            // Two full blocks of 576 and a short one of 348.
            spec.frames = 1500;
            spec.blockSize = 576;
            spec.writer = writer;
            EXPECT_TRUE(decodesToGenerated(fixtures::writeFlac(dir.path("channels.flac"), spec)));
        }
    }
}

TEST(GeneratedFiles, VariableBlockSizesFollowTheListInTurn) {
    kt::TempDir dir;
    FlacSpec spec;
    spec.blockSizes = {16, 65535, 100, 4608};
    // One pass through the list, then its first entry again, then 50 samples where 65535 would be
    // due. This covers both the wrap to the start of the list and a cut last frame.
    spec.frames = 16 + 65535 + 100 + 4608 + 16 + 50;
    spec.channels = 1;
    spec.bitsPerSample = 8;
    const auto file = fixtures::writeFlac(dir.path("variable.flac"), spec);
    std::vector<uint32_t> sizes;
    for (const auto& f : file.frames) sizes.push_back(f.blockSize);
    EXPECT_EQ(sizes, (std::vector<uint32_t>{16, 65535, 100, 4608, 16, 50}));
    EXPECT_TRUE(framesTileTheFile(file));
    EXPECT_TRUE(decodesToGenerated(file));
    const auto info = fixtures::readStreamInfo(fixtures::readFile(file.path));
    // The smallest and largest list entries; the cut frame of 50 lies between them and affects
    // neither.
    EXPECT_EQ(info.minBlockSize, 16u);
    EXPECT_EQ(info.maxBlockSize, 65535u);
}

struct BlockCase {
    FrameWriter writer;
    uint32_t blockSize;
    uint64_t frames;
    // Expected size of the final frame: what is left after the full blocks, or a whole block when
    // the length divides evenly. 16 * 20 samples end on 16, three more end on 3.
    uint32_t lastBlock;
};

TEST(GeneratedFiles, FixedBlockSizesAtTheEdgesAndAShortLastFrame) {
    const BlockCase cases[] = {
        {FrameWriter::LibFlac, 16, 16 * 20, 16},
        {FrameWriter::Verbatim, 16, 16 * 20 + 3, 3},
        {FrameWriter::LibFlac, 65535, 65535 + 10, 10},
        {FrameWriter::Verbatim, 65535, 65535 + 10, 10},
        {FrameWriter::LibFlac, 4608, 4608 * 2 + 100, 100},
        {FrameWriter::Verbatim, 1152, 1152 * 3 + 100, 100},
    };
    kt::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE("block size " + std::to_string(c.blockSize) + ", frames " + std::to_string(c.frames));
        FlacSpec spec;
        spec.writer = c.writer;
        spec.blockSize = c.blockSize;
        spec.frames = c.frames;
        spec.channels = 1;
        const auto file = fixtures::writeFlac(dir.path("blocks.flac"), spec);
        // Fatal, because back() on an empty vector is undefined.
        ASSERT_FALSE(file.frames.empty());
        EXPECT_EQ(file.frames.back().blockSize, c.lastBlock);
        // Written as i + 1 < size so that the last frame, which may be short, is left out.
        for (size_t i = 0; i + 1 < file.frames.size(); ++i) EXPECT_EQ(file.frames[i].blockSize, c.blockSize);
        EXPECT_TRUE(framesTileTheFile(file));
        EXPECT_TRUE(decodesToGenerated(file));
        const auto info = fixtures::readStreamInfo(fixtures::readFile(file.path));
        // The minimum stays at the nominal size even when the last frame is shorter, as in the
        // case that ends on 3 samples; STREAMINFO's minimum doesn't count the last block.
        EXPECT_EQ(info.minBlockSize, c.blockSize);
        EXPECT_EQ(info.maxBlockSize, c.blockSize);
    }
}

TEST(GeneratedFiles, UsualAndOddSampleRates) {
    // The flac program checks every frame header's rate against STREAMINFO.
    kt::TempDir dir;
    // Mixes common rates with odd ones such as 1 and 44101. 655350 is 65535 tens of hertz, the
    // most a frame header can state in that unit.
    for (uint32_t rate : {1u, 8000u, 11025u, 22050u, 44100u, 44101u, 96000u, 192000u, 200000u, 655350u}) {
        for (FrameWriter writer : {FrameWriter::LibFlac, FrameWriter::Verbatim}) {
            SCOPED_TRACE(std::to_string(rate) + " Hz, writer " + std::to_string(static_cast<int>(writer)));
            FlacSpec spec;
            spec.sampleRate = rate;
            spec.writer = writer;
            spec.frames = 2000;
            spec.blockSize = 1024;
            const auto file = fixtures::writeFlac(dir.path("rate.flac"), spec);
            EXPECT_EQ(fixtures::readStreamInfo(fixtures::readFile(file.path)).sampleRate, rate);
            EXPECT_TRUE(decodesToGenerated(file));
        }
    }
}

TEST(GeneratedFiles, UnstatedLengthStillDecodesWhole) {
    kt::TempDir dir;
    for (uint32_t bits : {16u, 12u}) {  // raw and AIFF reference paths
        for (FrameWriter writer : {FrameWriter::LibFlac, FrameWriter::Verbatim}) {
            SCOPED_TRACE(std::to_string(bits) + " bits");
            FlacSpec spec;
            spec.bitsPerSample = bits;
            spec.writer = writer;
            spec.stateTotalSamples = false;
            spec.frames = 3001;
            const auto file = fixtures::writeFlac(dir.path("unstated.flac"), spec);
            // Zero is how STREAMINFO says the length is unknown, so the decoder has to find the
            // end from the frames themselves.
            EXPECT_EQ(fixtures::readStreamInfo(fixtures::readFile(file.path)).totalSamples, 0u);
            EXPECT_TRUE(decodesToGenerated(file));
        }
    }
}

TEST(GeneratedFiles, AnEmptyStreamHasNoFrames) {
    kt::TempDir dir;
    FlacSpec spec;
    spec.frames = 0;
    const auto file = fixtures::writeFlac(dir.path("empty.flac"), spec);
    EXPECT_TRUE(file.frames.empty());
    // Metadata runs to the very end of the file when no audio follows.
    EXPECT_EQ(file.audioOffset, file.size);
    EXPECT_TRUE(decodesToGenerated(file));
}

TEST(GeneratedFiles, SameSpecSameBytesOtherSeedOtherSamples) {
    kt::TempDir dir;
    FlacSpec spec;
    spec.frames = 4000;
    fixtures::writeFlac(dir.path("a.flac"), spec);
    fixtures::writeFlac(dir.path("b.flac"), spec);
    EXPECT_EQ(fixtures::readFile(dir.path("a.flac")), fixtures::readFile(dir.path("b.flac")));
    spec.seed = 2;
    const auto other = fixtures::writeFlac(dir.path("c.flac"), spec);
    // The comma expression sets the seed back to 1 and then passes the spec, so the two files
    // differ in nothing but the seed.
    const auto first = fixtures::writeFlac(dir.path("a.flac"), (spec.seed = 1, spec));
    EXPECT_NE(other.samples, first.samples);
}

TEST(GeneratedFiles, SignalsStayWithinTheirDepth) {
    for (auto kind : {fixtures::SignalKind::Music, fixtures::SignalKind::Noise, fixtures::SignalKind::Extremes}) {
        for (uint32_t bits : {4u, 16u, 32u}) {
            const auto channels = fixtures::makeSignal(kind, 2, bits, 5000, 44100, 7);
            // Largest value of a signed sample: 7 at 4 bits, with -8 as the lowest. The 64-bit
            // arithmetic keeps the shift by 31 from overflowing at 32 bits.
            const int64_t high = (int64_t{1} << (bits - 1)) - 1;
            // Both start from zero, so a signal that stays on one side of zero leaves the other
            // bound at 0.
            int64_t low = 0, top = 0;
            for (const auto& c : channels) {
                for (int32_t s : c) {
                    low = std::min<int64_t>(low, s);
                    top = std::max<int64_t>(top, s);
                }
            }
            EXPECT_GE(low, -high - 1);
            EXPECT_LE(top, high);
            if (kind == fixtures::SignalKind::Extremes) {
                // Extremes has to reach both ends exactly, not just stay inside them.
                EXPECT_EQ(low, -high - 1) << bits;
                EXPECT_EQ(top, high) << bits;
            } else {
                // Only the positive peak is tested. At 4 bits, 7 / 4 is 1, so some sample must be
                // 2 or more.
                EXPECT_GT(top, high / 4) << "a signal that uses its range, " << bits << " bits";
            }
        }
    }
}

struct ProgramCase {
    uint32_t level;
    uint32_t blockSize;
    uint32_t channels;
    uint32_t bitsPerSample;
};

TEST(ProgramEncodedFiles, DecodeToTheGeneratedSamples) {
    const ProgramCase cases[] = {
        {0, 1152, 2, 16}, {5, 4096, 2, 16}, {8, 4608, 2, 16},
        {5, 192, 1, 8},   {8, 1152, 1, 24}, {3, 4096, 2, 32},
    };
    kt::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE("-" + std::to_string(c.level) + " -b " + std::to_string(c.blockSize));
        FlacSpec spec;
        spec.compressionLevel = c.level;
        spec.blockSize = c.blockSize;
        spec.channels = c.channels;
        spec.bitsPerSample = c.bitsPerSample;
        spec.frames = 10000;
        const auto file = fixtures::writeFlacWithProgram(dir.path("program.flac"), spec);
        EXPECT_TRUE(decodesToGenerated(file));
        const auto info = fixtures::readStreamInfo(fixtures::readFile(file.path));
        // Only the maximum is compared; 10000 samples don't divide evenly by any of these block
        // sizes, so the last block is short.
        EXPECT_EQ(info.maxBlockSize, c.blockSize);
        EXPECT_EQ(info.totalSamples, spec.frames);
        EXPECT_FALSE(std::filesystem::exists(dir.path("program.flac.raw"))) << "the raw input is removed";
    }
}

TEST(ProgramEncodedFiles, RefusesWhatTheProgramCannotWrite) {
    kt::TempDir dir;
    FlacSpec spec;
    spec.bitsPerSample = 12;
    EXPECT_THROW(fixtures::writeFlacWithProgram(dir.path("x.flac"), spec), std::invalid_argument);
    // Back to a depth the cases above encode, so the second refusal can only come from the list of
    // block sizes.
    spec.bitsPerSample = 16;
    spec.blockSizes = {100, 200};
    EXPECT_THROW(fixtures::writeFlacWithProgram(dir.path("x.flac"), spec), std::invalid_argument);
}

}  // namespace
