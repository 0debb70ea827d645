// A file above 4 GiB whose stream is longer than 2^32 samples: the player
// examines it and plays it from past sample 2^32, bit-exact against the
// reference decoder. The file is sparse: one frame, a hole of more than
// 4 GiB, then the rest of the frames, which a seek table points into so
// that no seek reads through the hole.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/fixtures/damage.h"
#include "tests/fixtures/metadata_blocks.h"
#include "tests/player/constant_stream.h"
#include "tests/player/player_run.h"
#include "tests/support/temp_dir.h"

namespace player_test {
namespace {

constexpr uint32_t kRate = kConstantRate;
constexpr uint32_t kBlock = kConstantBlock;
constexpr uint64_t kFrames = 65601;  // frames * kBlock passes 2^32 samples
constexpr uint64_t kTotal = kFrames * kBlock;
constexpr uint64_t kHole = (uint64_t{1} << 32) + (uint64_t{64} << 20);
constexpr uint32_t kPointEvery = 256;  // frames between seek points

std::string writeSparseStream(const std::string& path) {
    std::vector<std::vector<uint8_t>> frames;
    for (uint64_t i = 0; i < kFrames; ++i) frames.push_back(constantFrame(i));
    const uint64_t frameSize = frames[0].size();  // 3-byte coded numbers from frame 2048 on
    // Offsets from the first frame: frame 0, the hole, then the others.
    std::vector<uint64_t> offsets(kFrames);
    uint64_t at = frameSize + kHole;
    for (uint64_t i = 1; i < kFrames; ++i) {
        offsets[i] = at;
        at += frames[i].size();
    }
    std::vector<fixtures::SeekPoint> points;
    for (uint64_t i = kPointEvery; i < kFrames; i += kPointEvery)
        points.push_back({i * kBlock, offsets[i], static_cast<uint16_t>(kBlock)});
    fixtures::StreamInfo info;
    info.minBlockSize = info.maxBlockSize = kBlock;
    info.sampleRate = kRate;
    info.channels = 2;
    info.bitsPerSample = 16;
    info.totalSamples = kTotal;
    std::vector<uint8_t> head = {'f', 'L', 'a', 'C'};
    for (const auto& block : {fixtures::metadataBlock(fixtures::BlockType::StreamInfo, false,
                                                      fixtures::streamInfoBody(info)),
                              fixtures::metadataBlock(fixtures::BlockType::SeekTable, true,
                                                      fixtures::seekTableBody(points))})
        head.insert(head.end(), block.begin(), block.end());
    head.insert(head.end(), frames[0].begin(), frames[0].end());

    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return "cannot create " + path;
    bool ok = std::fwrite(head.data(), 1, head.size(), out) == head.size();
    ok = ok && fseeko(out, static_cast<off_t>(head.size() - frameSize + offsets[1]), SEEK_SET) == 0;
    for (uint64_t i = 1; ok && i < kFrames; ++i) ok = std::fwrite(frames[i].data(), 1, frames[i].size(), out) == frames[i].size();
    ok = std::fclose(out) == 0 && ok;
    return ok ? "" : "cannot write " + path;
}

TEST(PlayerLargeFile, PlaysFromPastSample2To32BitExactly) {
    kt::TempDir scratch;
    const std::string path = scratch.path("long.flac");
    ASSERT_EQ(writeSparseStream(path), "");
    ASSERT_GT(std::filesystem::file_size(path), uint64_t{1} << 32);

    const PlayerRun info = runPlayer({"info", "--json", path});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    const std::string seconds = std::to_string(kTotal / kRate);
    EXPECT_NE(info.out.find("\"length_s\":" + seconds + ","), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("\"sample_rate_hz\":48000,\"channels\":2,\"duration_s\":" + seconds + "}"),
              std::string::npos)
        << info.out;

    const uint32_t from = 89500;  // sample 4 296 000 000
    static_assert(uint64_t{89500} * kRate > (uint64_t{1} << 32));
    const PlayerRun play = runPlayer({"play", path, "--from", std::to_string(from), "-o", "-"});
    ASSERT_EQ(play.exitCode, 0) << play.err;
    const auto reference = fixtures::runProgram({fixtures::flacProgram(), "-d", "-c", "-s", "--force-raw-format",
                                                 "--endian=big", "--sign=signed",
                                                 "--skip=" + std::to_string(uint64_t{from} * kRate), path});
    ASSERT_EQ(reference.exitCode, 0) << reference.errors;
    ASSERT_EQ(play.out.size(), (kTotal - uint64_t{from} * kRate) * 4);
    EXPECT_TRUE(play.out == std::string(reference.output.begin(), reference.output.end()))
        << "the decode past sample 2^32 differs from the reference";
}

}  // namespace
}  // namespace player_test

namespace player_test {
namespace {

// Just past what an AIFF's 32-bit sizes can describe: 16385 frames of
// 65535 samples, a few bytes each.
constexpr uint64_t kPastAiffFrames = 16385;
constexpr uint64_t kAiffMostFrames = (0xFFFFFFFFull - 54) / 4;
static_assert(kPastAiffFrames * kBlock > kAiffMostFrames);

// A stated length beyond the AIFF limit is refused before anything is
// written, to a file or to standard output.
TEST(PlayerLargeFile, AnAiffOutputThatCannotHoldTheStatedLengthIsRefused) {
    kt::TempDir scratch;
    const std::string input = scratch.path("long.flac");
    ASSERT_TRUE(writeConstantStream(input, kPastAiffFrames));
    const std::string out = scratch.path("long.aiff");
    const std::string line = "kestrel-player: " + input + ": an AIFF file holds at most " +
                             std::to_string(kAiffMostFrames) + " frames, and this output would be " +
                             std::to_string(kPastAiffFrames * kBlock) + "; write .wav output (RF64) for longer streams";
    for (const std::vector<std::string>& output :
         {std::vector<std::string>{"-o", out}, std::vector<std::string>{"-o", "-", "--format", "aiff"}}) {
        SCOPED_TRACE(output[1]);
        std::vector<std::string> args = {"play", input, "-s"};
        args.insert(args.end(), output.begin(), output.end());
        const PlayerRun run = runPlayer(args);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, line + "\n");
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

// A stream of unknown length written as AIFF stops with an error when its
// data reaches the limit, never with a wrapped header and exit 0.
TEST(PlayerLargeFile, AnAiffOutputOfUnknownLengthStopsAtTheLimit) {
    kt::TempDir scratch;
    const std::string input = scratch.path("unstated.flac");
    ASSERT_TRUE(writeConstantStream(input, kPastAiffFrames, false));
    const std::string status = scratch.path("status");
    const PlayerRun run = runPlayerShell("{ PLAYER play " + input + " -s --format aiff -o -; echo $? >" + status +
                                         "; } | wc -c");
    EXPECT_EQ(fileText(status), "1\n");
    EXPECT_EQ(run.out.substr(0, run.out.find_first_not_of(" 0123456789")),
              std::to_string(54 + kAiffMostFrames * 4))
        << "not stopped at the limit";
    EXPECT_EQ(run.err, "kestrel-player: the AIFF output standard output reached the " + std::to_string(kAiffMostFrames) +
                           " frames an AIFF file can hold; write .wav output (RF64) for longer streams\n");
}

uint64_t little64At(const std::string& bytes, size_t at) {
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = value << 8 | uint8_t(bytes[at + i]);
    return value;
}

// A stream of unknown length decoded to a WAV file turns into RF64 when
// its data passes 4 GiB: the header, rewritten at the end, states every
// frame the file holds, and the last of them is the stream's last.
TEST(PlayerLargeFile, AWavOutputOfUnknownLengthPast4GiBBecomesRf64) {
    kt::TempDir scratch;
    constexpr uint64_t kTotalFrames = kPastAiffFrames * kBlock;
    constexpr uint64_t kHeader = 80;  // RF64: RIFF, ds64, fmt and data's chunk header
    std::error_code error;
    const auto space = std::filesystem::space(scratch.root(), error);
    if (error || space.available < kTotalFrames * 4 + (uint64_t{1} << 30))
        GTEST_SKIP() << "needs " << (kTotalFrames * 4 >> 30) << " GiB free beside " << scratch.root();
    const std::string input = scratch.path("unstated.flac");
    ASSERT_TRUE(writeConstantStream(input, kPastAiffFrames, false));
    const std::string out = scratch.path("long.wav");
    const PlayerRun run = runPlayer({"play", input, "-o", out});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("wrote " + std::to_string(kTotalFrames) + " frames"), std::string::npos) << run.out;
    ASSERT_EQ(std::filesystem::file_size(out, error), kHeader + kTotalFrames * 4);
    std::ifstream file(out, std::ios::binary);
    std::string header(kHeader, '\0'), last(4, '\0');
    file.read(header.data(), kHeader);
    file.seekg(-4, std::ios::end);
    file.read(last.data(), 4);
    ASSERT_TRUE(file.good());
    EXPECT_EQ(header.substr(0, 16), std::string("RF64\xff\xff\xff\xffWAVEds64", 16));
    EXPECT_EQ(little64At(header, 20), kHeader - 8 + kTotalFrames * 4) << "the RIFF size";
    EXPECT_EQ(little64At(header, 28), kTotalFrames * 4) << "the data size";
    EXPECT_EQ(little64At(header, 36), kTotalFrames) << "the frame count";
    EXPECT_EQ(header.substr(72, 8), std::string("data\xff\xff\xff\xff", 8));
    // The last frame ends with its two constant subframes (a zero byte and
    // the value, big-endian, each) and its 16-bit CRC.
    const auto frame = constantFrame(kPastAiffFrames - 1);
    const size_t n = frame.size();
    const std::string expected = {char(frame[n - 6]), char(frame[n - 7]), char(frame[n - 3]), char(frame[n - 4])};
    EXPECT_EQ(last, expected) << "the data does not end with the stream's last frame";
}

uint32_t little32At(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | uint8_t(bytes[at + i]);
    return value;
}

// A stream that states less than it holds goes to a plain WAV, which
// cannot take the data past 4 GiB: the decode fails, and --keep-partial
// keeps no more than the header states, as the line says.
TEST(PlayerLargeFile, AKeptWavThatOutgrewItsHeaderHoldsWhatTheHeaderStates) {
    kt::TempDir scratch;
    constexpr uint64_t kStated = 16000 * uint64_t{kBlock};
    constexpr uint64_t kMostPlain = (0xFFFFFFFFull - 96) / 4;  // what a plain WAV's data size can state
    static_assert(kStated < kMostPlain && kPastAiffFrames * kBlock > kMostPlain);
    std::error_code error;
    const auto space = std::filesystem::space(scratch.root(), error);
    if (error || space.available < kMostPlain * 4 + (uint64_t{1} << 30))
        GTEST_SKIP() << "needs " << (kMostPlain * 4 >> 30) << " GiB free beside " << scratch.root();
    const std::string input = scratch.path("understated.flac");
    ASSERT_TRUE(writeConstantStream(input, kPastAiffFrames));
    fixtures::lieInStreamInfo(input, {.totalSamples = kStated});
    const std::string out = scratch.path("long.wav");
    const PlayerRun run = runPlayer({"play", input, "-o", out, "--keep-partial"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out.find("wrote"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("; kept the partial output " + out + " (" + std::to_string(kMostPlain) + " frames, "),
              std::string::npos)
        << run.err;
    ASSERT_EQ(std::filesystem::file_size(out, error), 44 + kMostPlain * 4);
    std::ifstream file(out, std::ios::binary);
    std::string header(44, '\0');
    file.read(header.data(), 44);
    ASSERT_TRUE(file.good());
    EXPECT_EQ(header.substr(0, 4), "RIFF");
    EXPECT_EQ(little32At(header, 4), 36 + kMostPlain * 4);
    EXPECT_EQ(little32At(header, 40), kMostPlain * 4);
}

}  // namespace
}  // namespace player_test
