// Playing whole files from the host's side: over block sizes, channel
// counts, depths, rates and metadata layouts, the PCM DecodeStream delivers
// equals the reference decoder's, frame for frame.
#include <gtest/gtest.h>

#include <string>

#include "tests/fixtures/fixtures.h"
#include "tests/stream/stream_test_helpers.h"

namespace {

using fixtures::FlacSpec;
using fixtures::FrameWriter;
using fixtures::SignalKind;

// One file to write and play. The name also serves as the file's name, so it has to be unique and
// usable in a path.
struct MatrixCase {
    const char* name;
    FlacSpec spec;
    bool byProgram = false;  // encoded by the flac program instead of the generator
};
void PrintTo(const MatrixCase& c, std::ostream* os) { *os << c.name; }

// Files this small are read whole by libFLAC's first read-ahead.
constexpr uint64_t kSmallFile = 8192;
// Goes by the name's prefix: a case renamed away from "small_file" silently loses its size check.
bool meantToBeSmall(const MatrixCase& c) { return std::string(c.name).starts_with("small_file"); }

// Arguments run rate, channels, bits, frames, block size. The variable cases pass 0 as block size
// and list their sizes in blockSizes instead.
FlacSpec spec(uint32_t rate, uint32_t channels, uint32_t bits, uint64_t frames, uint32_t blockSize) {
    FlacSpec s;
    s.sampleRate = rate;
    s.channels = channels;
    s.bitsPerSample = bits;
    s.frames = frames;
    s.blockSize = blockSize;
    return s;
}

// Takes the spec by value and returns the changed copy, so that a case needing more than the five
// basic fields still fits in one initializer of the constant table.
FlacSpec with(FlacSpec s, auto change) {
    change(s);
    return s;
}

// Most lengths are not multiples of the block size, so the last frame is short: 11025 frames in
// blocks of 4096 leave 2833, and 70000 in blocks of 65535 leave 4465.
const MatrixCase kCases[] = {
    {"stereo_16_bits_4096", spec(44100, 2, 16, 11025, 4096)},
    {"mono_16_bits_1152", spec(44100, 1, 16, 9000, 1152)},
    {"block_size_16", spec(8000, 2, 16, 1000, 16)},
    {"block_size_4608", spec(48000, 2, 16, 14000, 4608)},
    {"block_size_65535", spec(8000, 1, 8, 70000, 65535)},
    {"variable_block_sizes", with(spec(44100, 2, 16, 80000, 0), [](FlacSpec& s) {
         // Neighbouring sizes differ widely, from 16 up to 65535, the largest block FLAC allows,
         // so a length carried over from the previous frame would show.
         s.blockSizes = {1152, 4608, 16, 65535, 100, 4097};
     })},
    {"variable_by_libflac_sizes_mono", with(spec(22050, 1, 12, 7000, 0), [](FlacSpec& s) {
         s.blockSizes = {4096, 17, 300};
     })},
    {"depth_4", spec(8000, 2, 4, 3000, 1024)},
    {"depth_8", spec(11025, 2, 8, 3000, 1024)},
    {"depth_12", spec(16000, 1, 12, 3000, 576)},
    {"depth_15", spec(16000, 2, 15, 3000, 1024)},
    {"depth_17", spec(16000, 2, 17, 3000, 1024)},
    {"depth_20", spec(96000, 2, 20, 5000, 2048)},
    {"depth_24", spec(96000, 2, 24, 5000, 4096)},
    {"depth_32", spec(44100, 2, 32, 5000, 4096)},
    {"depth_32_verbatim", with(spec(44100, 1, 32, 3000, 1000), [](FlacSpec& s) {
         s.writer = FrameWriter::Verbatim;
         s.signal = SignalKind::Extremes;
     })},
    {"rate_1_hz", spec(1, 2, 16, 300, 64)},
    {"rate_22051_hz", spec(22051, 2, 16, 6000, 1152)},
    {"rate_192000_hz", spec(192000, 2, 24, 6000, 4096)},
    {"rate_1048575_hz", with(spec(1048575, 1, 16, 6000, 4096), [](FlacSpec& s) {
         // 1048575 is 2^20 - 1, the most that the 20-bit rate field of STREAMINFO can hold.
         s.writer = FrameWriter::Verbatim;
     })},
    {"total_samples_unstated", with(spec(44100, 2, 16, 10000, 4096), [](FlacSpec& s) {
         // With no total in STREAMINFO the end has to come from the data itself, yet all 10000
         // frames are still expected.
         s.stateTotalSamples = false;
     })},
    {"variable_total_unstated", with(spec(44100, 1, 16, 10000, 0), [](FlacSpec& s) {
         s.blockSizes = {333, 4096};
         s.stateTotalSamples = false;
     })},
    {"seek_table", with(spec(8000, 2, 16, 20000, 1152), [](FlacSpec& s) { s.seekTable = true; })},
    {"padding_and_picture", with(spec(44100, 2, 16, 5000, 4096), [](FlacSpec& s) {
         // 25000 bytes of padding and picture put the audio far beyond the first 8192 bytes,
         // unlike in the small files.
         s.paddingBytes = 5000;
         s.pictureBytes = 20000;
         s.comments = {"TITLE=Song", "ARTIST=Band"};
     })},
    {"no_vorbis_comment", with(spec(44100, 2, 16, 5000, 4096), [](FlacSpec& s) { s.vorbisComment = false; })},
    {"small_file_silence", with(spec(44100, 2, 16, 3000, 4096), [](FlacSpec& s) { s.signal = SignalKind::Silence; })},
    {"small_file_three_frames", spec(8000, 1, 16, 2500, 1024)},
    {"small_file_extremes", with(spec(44100, 2, 16, 1500, 512), [](FlacSpec& s) { s.signal = SignalKind::Extremes; })},
    {"single_short_frame", spec(44100, 2, 16, 100, 4096)},
    {"noise_24_bits", with(spec(48000, 2, 24, 6000, 4096), [](FlacSpec& s) { s.signal = SignalKind::Noise; })},
    {"program_level_0_1152", with(spec(44100, 2, 16, 12000, 1152), [](FlacSpec& s) { s.compressionLevel = 0; }), true},
    {"program_level_8_4096", with(spec(44100, 2, 16, 12000, 4096), [](FlacSpec& s) { s.compressionLevel = 8; }), true},
    {"program_mono_24_bits", with(spec(96000, 1, 24, 9000, 2304), [](FlacSpec& s) { s.seekTable = true; }), true},
    {"program_8_bits_4608", spec(32000, 2, 8, 12000, 4608), true},
};

// Each case gets its own directory and its own plug-in, so nothing left by one can affect the
// next.
class PlaybackMatrix : public testing::TestWithParam<MatrixCase> {
protected:
    fixtures::FlacFile write() {
        const MatrixCase& c = GetParam();
        const std::string path = scratch.path(std::string(c.name) + ".flac");
        return c.byProgram ? fixtures::writeFlacWithProgram(path, c.spec) : fixtures::writeFlac(path, c.spec);
    }

    kt::TempDir scratch;
    kt::PluginHost plugin;
};

TEST_P(PlaybackMatrix, DeliversTheReferencePcm) {
    const fixtures::FlacFile file = write();
    const std::vector<uint8_t> reference = fixtures::referencePcm(file.path);
    // Checks the yardstick before using it. A delivered frame takes four bytes whatever the
    // source's channels and depth, so 11025 frames make 44100 bytes, for mono and 24-bit files
    // too.
    ASSERT_EQ(reference.size(), file.spec.frames * 4);
    // Should such a file grow to 8192 bytes or more, the case would still play but no longer cover
    // what it is named for.
    if (meantToBeSmall(GetParam())) {
        ASSERT_LT(file.size, kSmallFile);
    }

    const uint32_t handle = plugin.openStream(file.path);
    ASSERT_NE(handle, 0u);
    // The handle reports the file's own channel count, 1 for mono, although its PCM is as wide as
    // stereo.
    EXPECT_EQ(stream_test::handleAt(handle).info.channels.get(), file.spec.channels);
    const kt::Playback played = plugin.playToEnd(handle);
    EXPECT_EQ(played.pcm.size() / 4, file.spec.frames);
    // Compared inside EXPECT_TRUE so that a mismatch prints this message instead of two long byte
    // vectors.
    EXPECT_TRUE(played.pcm == reference) << "the delivered PCM differs from the reference";
    // Matching PCM alone would not show that the stream also reported its end.
    EXPECT_EQ(played.results.back(), -1);
    plugin.client().closeStream(handle);
    EXPECT_TRUE(plugin.nothingLeft());
}

INSTANTIATE_TEST_SUITE_P(Files, PlaybackMatrix, testing::ValuesIn(kCases),
                         stream_test::caseName<MatrixCase>);

}  // namespace
