// The metadata blocks the generator writes: their order, their bytes, and
// that libFLAC reads them as meant.
#include <FLAC/metadata.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/fixtures/fixtures.h"
#include "tests/fixtures_selftest/file_checks.h"
#include "tests/support/temp_dir.h"

namespace {

using fixtures::BlockType;
using fixtures::FlacSpec;

// Keeps the type bytes in stream order, so one vector comparison checks which blocks exist and how
// they are ordered.
std::vector<uint8_t> typesOf(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> types;
    for (const auto& b : fixtures::metadataBlocks(bytes)) types.push_back(b.type);
    return types;
}

// Copies the body of the first block of the given type. An absent block and a block of length zero
// both come back empty, so a test that must tell them apart has to look at the block list itself.
std::vector<uint8_t> bodyOf(const std::vector<uint8_t>& bytes, BlockType type) {
    for (const auto& b : fixtures::metadataBlocks(bytes)) {
        if (b.type == static_cast<uint8_t>(type)) {
            // headerOffset counts from the start of the file. The 4 skips the block header: one
            // byte for the last-block flag and type, three for the length.
            const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(b.headerOffset + 4);
            return {begin, begin + b.length};
        }
    }
    return {};
}

// Vorbis comment lengths are little-endian, unlike the other numbers in a FLAC file. Each byte is
// widened to uint32_t before it is shifted, because a byte of 0x80 or more shifted by 24 would not
// fit a signed int. There is no bounds check: the caller must have four bytes from `at`.
uint32_t little32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}
// Reads the big-endian 64-bit fields of a seek point. The first byte ends up highest, as each step
// moves the earlier bytes up by eight bits. Eight bytes must exist from `at`.
uint64_t big64(const std::vector<uint8_t>& b, size_t at) {
    uint64_t v = 0;
    for (size_t i = 0; i < 8; ++i) v = v << 8 | b[at + i];
    return v;
}

TEST(MetadataBlocks, AllBlocksInOrderWithOnlyTheLastMarked) {
    kt::TempDir dir;
    FlacSpec spec;
    spec.seekTable = true;
    spec.comments = {"TITLE=Song"};
    spec.pictureBytes = 300;
    spec.paddingBytes = 100;
    const auto file = fixtures::writeFlac(dir.path("all.flac"), spec);
    const auto bytes = fixtures::readFile(file.path);
    // The format's type numbers are 0 STREAMINFO, 3 SEEKTABLE, 4 VORBIS_COMMENT, 6 PICTURE and 1
    // PADDING. The format demands STREAMINFO first; the order of the rest is the generator's own.
    EXPECT_EQ(typesOf(bytes), (std::vector<uint8_t>{0, 3, 4, 6, 1}));
    const auto blocks = fixtures::metadataBlocks(bytes);
    // The right-hand side is true just for the final index, so both a missing last flag and an
    // early one fail here. A reader trusting an early flag would take the next block for audio.
    for (size_t i = 0; i < blocks.size(); ++i) EXPECT_EQ(blocks[i].last, i + 1 == blocks.size()) << i;
    // The end of the last body must be where the first frame begins, with no gap between them.
    EXPECT_EQ(blocks.back().headerOffset + 4 + blocks.back().length, file.audioOffset);
    EXPECT_TRUE(fixtures_test::decodesToGenerated(file));
}

TEST(MetadataBlocks, OnlyStreamInfoWhenNothingElseIsAskedFor) {
    kt::TempDir dir;
    FlacSpec spec;
    // The comment block has to be switched off by hand, while the seek table, picture and padding
    // stay at their defaults, which the check below expects to add no block.
    spec.vorbisComment = false;
    for (auto writer : {fixtures::FrameWriter::LibFlac, fixtures::FrameWriter::Verbatim}) {
        spec.writer = writer;
        // Both writers use the same path, so the second pass replaces the first file; the bytes
        // are read again after each write for that reason.
        const auto file = fixtures::writeFlac(dir.path("bare.flac"), spec);
        const auto bytes = fixtures::readFile(file.path);
        EXPECT_EQ(typesOf(bytes), (std::vector<uint8_t>{0}));
        // The 4-byte "fLaC" marker, the 4-byte block header and the STREAMINFO body, which is 34
        // bytes in the format, put the first frame at offset 42.
        EXPECT_EQ(file.audioOffset, 4u + 4u + fixtures::kStreamInfoLength);
        EXPECT_TRUE(fixtures_test::decodesToGenerated(file));
    }
}

TEST(MetadataBlocks, CommentsAreWrittenAsRawBytes) {
    kt::TempDir dir;
    FlacSpec spec;
    // The length 6 counts v, the byte 0x80, n, d, o and r. A lone 0x80 is not valid UTF-8, so a
    // writer that checked or converted text would change it.
    spec.vendor = std::string("v\x80ndor", 6);
    // The entries cover valid UTF-8, invalid UTF-8, an entry without an equals sign, an empty one
    // and one holding a NUL. The last literal is split because an octal escape would swallow the 0
    // that follows it, and its length 10 is given because construction from a plain C string would
    // stop at the NUL.
    spec.comments = {"TITLE=Caf\xC3\xA9", "ARTIST=\xFF\xFE bad", "NOEQUALS", "", std::string("DATE=20\0" "08", 10)};
    const auto file = fixtures::writeFlac(dir.path("comments.flac"), spec);
    const auto body = bodyOf(fixtures::readFile(file.path), BlockType::VorbisComment);
    ASSERT_FALSE(body.empty());

    // The body is vendor length, vendor, entry count, then a length and bytes for each entry. With
    // the 6-byte vendor the count lies at 10 and the first entry's length at 14.
    size_t at = 0;
    const uint32_t vendorLength = little32(body, at);
    EXPECT_EQ(std::string(body.begin() + 4, body.begin() + 4 + vendorLength), spec.vendor);
    at = 4 + vendorLength;
    ASSERT_EQ(little32(body, at), spec.comments.size());
    at += 4;
    for (const auto& comment : spec.comments) {
        const uint32_t length = little32(body, at);
        EXPECT_EQ(std::string(body.begin() + static_cast<std::ptrdiff_t>(at + 4),
                              body.begin() + static_cast<std::ptrdiff_t>(at + 4 + length)),
                  comment);
        at += 4 + length;
    }
    // Ending exactly at the body's size shows that nothing follows the entries; FLAC leaves out
    // the framing bit that Vorbis comments carry elsewhere.
    EXPECT_EQ(at, body.size());

    // libFLAC reads the same entries, bytes and lengths unchanged.
    FLAC__StreamMetadata* tags = nullptr;
    ASSERT_TRUE(FLAC__metadata_get_tags(file.path.c_str(), &tags));
    const auto& vc = tags->data.vorbis_comment;
    ASSERT_EQ(vc.num_comments, spec.comments.size());
    for (size_t i = 0; i < spec.comments.size(); ++i) {
        // The string is built from pointer and length, since stopping at a NUL would cut the DATE
        // entry to seven bytes.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(vc.comments[i].entry), vc.comments[i].length),
                  spec.comments[i]);
    }
    FLAC__metadata_object_delete(tags);
    EXPECT_TRUE(fixtures_test::decodesToGenerated(file));
}

TEST(MetadataBlocks, PaddingAndPictureOfTheAskedSize) {
    kt::TempDir dir;
    FlacSpec spec;
    // Zero asks for an empty padding block, not for none: the checks below expect a last block
    // that is a header with length 0.
    spec.paddingBytes = 0;
    spec.pictureBytes = 5000;
    const auto file = fixtures::writeFlac(dir.path("picture.flac"), spec);
    const auto bytes = fixtures::readFile(file.path);
    const auto blocks = fixtures::metadataBlocks(bytes);
    ASSERT_EQ(blocks.back().type, static_cast<uint8_t>(BlockType::Padding));
    EXPECT_EQ(blocks.back().length, 0u);

    FLAC__StreamMetadata* picture = nullptr;
    // Null MIME type and description match any picture, and the maximum value for width, height,
    // depth and colours sets no limit, so the picture type alone selects.
    ASSERT_TRUE(FLAC__metadata_get_picture(file.path.c_str(), &picture, FLAC__STREAM_METADATA_PICTURE_TYPE_FRONT_COVER,
                                           nullptr, nullptr, unsigned(-1), unsigned(-1), unsigned(-1), unsigned(-1)));
    EXPECT_EQ(picture->data.picture.data_length, 5000u);
    EXPECT_STREQ(picture->data.picture.mime_type, "image/png");
    FLAC__metadata_object_delete(picture);
    EXPECT_TRUE(fixtures_test::decodesToGenerated(file));
}

TEST(MetadataBlocks, SeekTableHasOnePointPerSecondAtFrameStarts) {
    kt::TempDir dir;
    for (bool variable : {false, true}) {
        SCOPED_TRACE(variable ? "variable" : "fixed");
        FlacSpec spec;
        spec.sampleRate = 8000;
        // 24500 samples at 8000 Hz last a little over three seconds, so seconds 0, 1, 2 and 3 each
        // begin inside the stream and four points are due.
        spec.frames = 8000 * 3 + 500;
        spec.seekTable = true;
        if (variable) spec.blockSizes = {700, 1300};
        spec.blockSize = 1152;
        const auto file = fixtures::writeFlac(dir.path("seek.flac"), spec);
        const auto body = bodyOf(fixtures::readFile(file.path), BlockType::SeekTable);
        // A seek point takes 18 bytes: 8 for the sample number, 8 for the byte offset and 2 for
        // the frame's sample count. The assertion also protects the fixed indexes in the loop.
        ASSERT_EQ(body.size(), 4u * 18) << "seconds 0 to 3";
        for (size_t p = 0; p < 4; ++p) {
            const uint64_t sample = big64(body, p * 18);
            const uint64_t offset = big64(body, p * 18 + 8);
            const uint32_t frameSamples = uint32_t{body[p * 18 + 16]} << 8 | body[p * 18 + 17];
            // An exact match on the first sample is required, so a point that names a sample in
            // the middle of a frame fails.
            const auto frame = std::find_if(file.frames.begin(), file.frames.end(),
                                            [&](const fixtures::FrameInfo& f) { return f.firstSample == sample; });
            ASSERT_NE(frame, file.frames.end()) << "point " << p;
            // The frame must contain the first sample of second p. With blocks of 1152, second 1
            // is sample 8000, which lies in the frame from 6912 up to 8064.
            EXPECT_LE(sample, p * 8000);
            EXPECT_GT(sample + frame->blockSize, p * 8000);
            // Seek offsets count from the first frame, while the frame list holds offsets from the
            // start of the file.
            EXPECT_EQ(offset + file.audioOffset, frame->offset);
            EXPECT_EQ(frameSamples, frame->blockSize);
        }
        FLAC__Metadata_SimpleIterator* it = FLAC__metadata_simple_iterator_new();
        ASSERT_TRUE(FLAC__metadata_simple_iterator_init(it, file.path.c_str(), true, false));
        // The iterator starts on STREAMINFO, so one step reaches the seek table only because it is
        // written directly after it.
        ASSERT_TRUE(FLAC__metadata_simple_iterator_next(it));
        // The returned block is a copy that belongs to the caller, so it is deleted separately
        // from the iterator.
        FLAC__StreamMetadata* table = FLAC__metadata_simple_iterator_get_block(it);
        ASSERT_EQ(table->type, FLAC__METADATA_TYPE_SEEKTABLE);
        EXPECT_TRUE(FLAC__format_seektable_is_legal(&table->data.seek_table));
        FLAC__metadata_object_delete(table);
        FLAC__metadata_simple_iterator_delete(it);
    }
}

TEST(MetadataBlocks, ProgramSetTakesSeekTablePaddingAndComments) {
    kt::TempDir dir;
    FlacSpec spec;
    spec.seekTable = true;
    spec.paddingBytes = 64;
    spec.comments = {"TITLE=Program", "ALBUM=Set"};
    spec.frames = 44100 * 2;
    const auto file = fixtures::writeFlacWithProgram(dir.path("program.flac"), spec);
    const auto bytes = fixtures::readFile(file.path);
    const auto types = typesOf(bytes);
    // Only the presence of a seek table is checked here, not its place among the blocks.
    EXPECT_NE(std::find(types.begin(), types.end(), 3), types.end());
    EXPECT_EQ(bodyOf(bytes, BlockType::Padding).size(), 64u);
    FLAC__StreamMetadata* tags = nullptr;
    ASSERT_TRUE(FLAC__metadata_get_tags(file.path.c_str(), &tags));
    ASSERT_EQ(tags->data.vorbis_comment.num_comments, 2u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(tags->data.vorbis_comment.comments[1].entry)), "ALBUM=Set");
    FLAC__metadata_object_delete(tags);
}

TEST(MetadataBlocks, StreamInfoRoundTrips) {
    // The values press against the packed field widths: 24 bits for frame sizes, 36 for the sample
    // total, while the sample rate needs all 20 of its bits. Channels and depth are stored less
    // one, so 8 becomes 7 in three bits and 32 becomes 31 in five.
    fixtures::StreamInfo info;
    info.minBlockSize = 16;
    info.maxBlockSize = 65535;
    info.minFrameSize = 1;
    info.maxFrameSize = 0xFFFFFF;
    info.sampleRate = 655350;
    info.channels = 8;
    info.bitsPerSample = 32;
    info.totalSamples = (uint64_t{1} << 36) - 1;
    // Different marks in the first and last MD5 bytes expose a shifted, reversed or shortened
    // copy.
    info.md5[0] = 0xAB;
    info.md5[15] = 0xCD;
    const auto body = fixtures::streamInfoBody(info);
    // The length is settled first because the parser gets only a pointer and cannot check it.
    ASSERT_EQ(body.size(), fixtures::kStreamInfoLength);
    const auto back = fixtures::parseStreamInfo(body.data());
    EXPECT_EQ(back.minBlockSize, info.minBlockSize);
    EXPECT_EQ(back.maxBlockSize, info.maxBlockSize);
    EXPECT_EQ(back.minFrameSize, info.minFrameSize);
    EXPECT_EQ(back.maxFrameSize, info.maxFrameSize);
    EXPECT_EQ(back.sampleRate, info.sampleRate);
    EXPECT_EQ(back.channels, info.channels);
    EXPECT_EQ(back.bitsPerSample, info.bitsPerSample);
    EXPECT_EQ(back.totalSamples, info.totalSamples);
    EXPECT_EQ(back.md5, info.md5);
}

}  // namespace
