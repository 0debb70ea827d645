// The damage helpers do what they say, as the flac program and libFLAC see
// the damaged files.
#include <FLAC/metadata.h>
#include <gtest/gtest.h>

#include <cstring>

#include "tests/fixtures/fixtures.h"
#include "tests/fixtures_selftest/file_checks.h"
#include "tests/support/temp_dir.h"

namespace {

using fixtures::FlacSpec;

// Each test writes a fresh FLAC file into the fixture's temp directory, damages it on disk with a
// helper, then inspects the raw bytes, a reference decode or libFLAC's metadata reader. The
// FlacFile from make() keeps describing the undamaged file, so its frame offsets and samples are
// the yardstick after the damage. A plain referenceDecode() is expected to stop with errors on
// broken frames; with true as second argument it carries on, and only the samples before the
// damage are then compared for equality.
class Damage : public ::testing::Test {
protected:
    fixtures::FlacFile make(FlacSpec spec = {}) {
        // Overrides whatever length the caller set. Tests index frames[2], so 16384 samples must
        // span at least three frames, which holds for fixed block sizes up to 8191. A second
        // make() in one test replaces the same file.
        spec.frames = 4096 * 4;
        return fixtures::writeFlac(dir.path("damaged.flac"), spec);
    }
    kt::TempDir dir;
};

// The first `count` samples of every channel agree.
::testing::AssertionResult samePrefix(const std::vector<std::vector<int32_t>>& got,
                                      const std::vector<std::vector<int32_t>>& want, size_t count) {
    // Walks the channels of `want`: at() throws if the decode produced fewer, while extra channels
    // in `got` go unnoticed.
    for (size_t c = 0; c < want.size(); ++c) {
        // Checked before the loop below, which indexes without bounds. Samples past `count` may
        // differ or be absent.
        if (got.at(c).size() < count) return ::testing::AssertionFailure() << "only " << got[c].size() << " samples";
        for (size_t i = 0; i < count; ++i) {
            if (got[c][i] != want[c][i]) return ::testing::AssertionFailure() << "channel " << c << " sample " << i;
        }
    }
    return ::testing::AssertionSuccess();
}

TEST_F(Damage, FlipInFrameChangesOneSubframeByte) {
    for (auto writer : {fixtures::FrameWriter::LibFlac, fixtures::FrameWriter::Verbatim}) {
        FlacSpec spec;
        spec.writer = writer;
        const auto file = make(spec);
        const auto before = fixtures::readFile(file.path);
        fixtures::flipInFrame(file, 2);
        const auto after = fixtures::readFile(file.path);
        size_t differing = 0;
        // Each comparison adds 0 or 1. Indexing `after` by the old size relies on the helper
        // changing bytes in place.
        for (size_t i = 0; i < before.size(); ++i) differing += before[i] != after[i];
        EXPECT_EQ(differing, 1u);
        // Mirrors the position flipInFrame() picks when none is given, the middle of the frame:
        // offset 5000 and size 300 give byte 5150. The two must change together.
        const uint64_t at = file.frames[2].offset + file.frames[2].size / 2;
        // The cast drops the bits that integer promotion adds: 0xA5 inverts to 0xFFFFFF5A as an
        // int, and only its low byte 0x5A equals the original.
        EXPECT_EQ(before[at], static_cast<uint8_t>(~after[at]));

        // The CRC at the end of a frame covers all the bytes before it, so one changed byte is
        // enough to fail the strict decode.
        EXPECT_FALSE(fixtures::referenceDecode(file.path).ok());
        const auto through = fixtures::referenceDecode(file.path, true);
        EXPECT_TRUE(samePrefix(through.samples, file.samples, file.frames[2].firstSample));
    }
}

TEST_F(Damage, BreakFrameCrcFailsOnlyThatFramesCheck) {
    for (auto writer : {fixtures::FrameWriter::LibFlac, fixtures::FrameWriter::Verbatim}) {
        FlacSpec spec;
        spec.writer = writer;
        const auto file = make(spec);
        fixtures::breakFrameCrc(file, 2);
        const auto strict = fixtures::referenceDecode(file.path);
        EXPECT_FALSE(strict.ok());
        // The frame's content is intact here, so the error is matched by name to show that the
        // footer check failed and not something else.
        EXPECT_NE(strict.errors.find("FRAME_CRC_MISMATCH"), std::string::npos) << strict.errors;

        // Going on past it: the frames before it exact, that one silent (what
        // follows depends on how libFLAC finds its sync again).
        const auto through = fixtures::referenceDecode(file.path, true);
        const auto& broken = file.frames[2];
        EXPECT_TRUE(samePrefix(through.samples, file.samples, broken.firstSample));
        // Fatal, because the loop below indexes up to this length. With blocks of 4096, frame 2
        // covers samples 8192 to 12287, so at least 12288 must have come out.
        ASSERT_GE(through.samples[0].size(), broken.firstSample + broken.blockSize);
        for (size_t c = 0; c < file.samples.size(); ++c) {
            for (size_t i = broken.firstSample; i < broken.firstSample + broken.blockSize; ++i) {
                ASSERT_EQ(through.samples[c][i], 0) << "channel " << c << " sample " << i;
            }
        }
    }
}

TEST_F(Damage, FlipInFrameRefusesHeaderAndFooterBytes) {
    const auto file = make();
    // Position 0 is the first header byte and size - 1 the last footer byte; the third call names
    // a frame one past the end.
    EXPECT_THROW(fixtures::flipInFrame(file, 0, 0), std::out_of_range);
    EXPECT_THROW(fixtures::flipInFrame(file, 0, file.frames[0].size - 1), std::out_of_range);
    EXPECT_THROW(fixtures::flipInFrame(file, file.frames.size()), std::out_of_range);
}

TEST_F(Damage, TruncateKeepsTheFramesBeforeTheCut) {
    const auto file = make();
    // Ten bytes into frame 2, so frames 0 and 1 stay whole and a stub of the third remains.
    const uint64_t cut = file.frames[2].offset + 10;
    fixtures::truncateFile(file.path, cut);
    EXPECT_EQ(fixtures::readFile(file.path).size(), cut);
    const auto decoded = fixtures::referenceDecode(file.path, true);
    EXPECT_TRUE(samePrefix(decoded.samples, file.samples, file.frames[2].firstSample));
    // The missing end must not be made up with silence to the full length.
    EXPECT_LT(decoded.samples[0].size(), file.samples[0].size());
}

TEST_F(Damage, GarbageBeforeTheMarker) {
    const auto file = make();
    const auto original = fixtures::readFile(file.path);
    fixtures::prependGarbage(file.path, 37);
    const auto bytes = fixtures::readFile(file.path);
    // Must hold before the std::equal below, which reads original.size() bytes starting at
    // position 37.
    ASSERT_EQ(bytes.size(), original.size() + 37);
    EXPECT_NE(std::memcmp(bytes.data(), "fLaC", 4), 0);
    EXPECT_TRUE(std::equal(original.begin(), original.end(), bytes.begin() + 37));
    // Arbitrary bytes are not searched for a marker, unlike the ID3v2 tag in the next test, which
    // is stepped over.
    EXPECT_THROW(fixtures::streamMarkerOffset(bytes), std::runtime_error);
}

TEST_F(Damage, Id3v2TagBeforeTheMarkerIsSkippedByLibFlac) {
    const auto file = make();
    const auto original = fixtures::readFile(file.path);
    fixtures::prependId3v2(file.path, 100);
    const auto bytes = fixtures::readFile(file.path);
    EXPECT_EQ(std::memcmp(bytes.data(), "ID3", 3), 0);
    // 10 bytes of ID3v2 header plus the 100 bytes asked for.
    EXPECT_EQ(fixtures::streamMarkerOffset(bytes), 110u);
    EXPECT_TRUE(std::equal(original.begin(), original.end(), bytes.begin() + 110));
    const auto decoded = fixtures::referenceDecode(file.path);
    EXPECT_TRUE(decoded.ok()) << decoded.errors;
    EXPECT_EQ(decoded.samples, file.samples);
}

TEST_F(Damage, StreamInfoLiesAboutOneFieldAtATime) {
    const auto file = make();
    const auto truth = fixtures::readStreamInfo(fixtures::readFile(file.path));
    struct Case {
        const char* what;
        fixtures::StreamInfoLie lie;
    };
    // Fields left out stay empty and mean "keep the true value". A rate of 0 is still a lie, since
    // value_or() falls back only on an empty optional, not on zero.
    const Case cases[] = {
        {"channels", {.channels = 3}},
        {"depth", {.bitsPerSample = 24}},
        {"block size", {.minBlockSize = 16, .maxBlockSize = 16}},
        {"length", {.totalSamples = 5}},
        {"rate", {.sampleRate = 0}},
    };
    const auto original = fixtures::readFile(file.path);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case from the true file, otherwise the lies would pile up and the fallbacks
        // to `truth` below would fail.
        fixtures::writeFile(file.path, original);
        fixtures::lieInStreamInfo(file.path, c.lie);
        const auto bytes = fixtures::readFile(file.path);
        ASSERT_EQ(bytes.size(), original.size());
        EXPECT_TRUE(std::equal(original.begin() + static_cast<std::ptrdiff_t>(file.audioOffset), original.end(),
                               bytes.begin() + static_cast<std::ptrdiff_t>(file.audioOffset)))
            << "frames untouched";
        const auto info = fixtures::readStreamInfo(bytes);
        EXPECT_EQ(info.channels, c.lie.channels.value_or(truth.channels));
        EXPECT_EQ(info.bitsPerSample, c.lie.bitsPerSample.value_or(truth.bitsPerSample));
        EXPECT_EQ(info.minBlockSize, c.lie.minBlockSize.value_or(truth.minBlockSize));
        EXPECT_EQ(info.maxBlockSize, c.lie.maxBlockSize.value_or(truth.maxBlockSize));
        EXPECT_EQ(info.sampleRate, c.lie.sampleRate.value_or(truth.sampleRate));
        EXPECT_EQ(info.totalSamples, c.lie.totalSamples.value_or(truth.totalSamples));
        EXPECT_EQ(info.md5, truth.md5);

        // libFLAC reads the block as well, so the lie doesn't rest on the fixtures' own parser
        // alone.
        FLAC__StreamMetadata streamInfo;
        ASSERT_TRUE(FLAC__metadata_get_streaminfo(file.path.c_str(), &streamInfo));
        EXPECT_EQ(streamInfo.data.stream_info.channels, info.channels);
        EXPECT_EQ(streamInfo.data.stream_info.total_samples, info.totalSamples);
    }
    // The flac program sees frames that disagree with STREAMINFO.
    fixtures::writeFile(file.path, original);
    // A lie only as long as the default spec is not mono.
    fixtures::lieInStreamInfo(file.path, {.channels = 1});
    EXPECT_FALSE(fixtures::referenceDecode(file.path).ok());
}

TEST_F(Damage, DropStreamInfoLeavesAPaddingBlockInItsPlace) {
    const auto file = make();
    const auto original = fixtures::readFile(file.path);
    fixtures::dropStreamInfo(file.path);
    const auto bytes = fixtures::readFile(file.path);
    // The block is replaced in place, so nothing after it moves.
    ASSERT_EQ(bytes.size(), original.size());
    const auto blocks = fixtures::metadataBlocks(bytes);
    EXPECT_EQ(blocks.front().type, static_cast<uint8_t>(fixtures::BlockType::Padding));
    EXPECT_EQ(blocks.front().length, fixtures::kStreamInfoLength);
    EXPECT_THROW(fixtures::readStreamInfo(bytes), std::runtime_error);
    FLAC__StreamMetadata streamInfo;
    EXPECT_FALSE(FLAC__metadata_get_streaminfo(file.path.c_str(), &streamInfo));
}

TEST_F(Damage, FlipBytesXorsTheRange) {
    const auto file = make();
    const auto original = fixtures::readFile(file.path);
    // 0x20 is the ASCII case bit, so "fLaC" turns into "FlAc"; flipping the same range again would
    // restore it.
    fixtures::flipBytes(file.path, 0, 4, 0x20);
    const auto bytes = fixtures::readFile(file.path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "FlAc");
    EXPECT_TRUE(std::equal(original.begin() + 4, original.end(), bytes.begin() + 4));
    EXPECT_THROW(fixtures::flipBytes(file.path, bytes.size(), 1), std::out_of_range);
}

}  // namespace
