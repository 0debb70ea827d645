// verify: OK for good files, MISMATCH for an altered signature,
// UNVERIFIABLE where the signature cannot be compared.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/player/player_run.h"
#include "tests/support/temp_dir.h"

namespace player_test {
namespace {

// The MD5 signature's place: "fLaC", the block header, 18 bytes into STREAMINFO.
constexpr uint64_t kSignatureOffset = 4 + 4 + 18;

TEST(PlayerVerify, GoodStereoAndMonoFilesAreOk) {
    const PlayerRun run = runPlayer({"verify", streams().stereo.path, streams().mono.path});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, streams().stereo.path + ": OK\n" + streams().mono.path + ": OK\n");
}

TEST(PlayerVerify, AnAlteredSignatureIsAMismatch) {
    kt::TempDir scratch;
    const std::string dir = scratch.root();
    const std::string path = dir + "/altered.flac";
    std::filesystem::copy_file(streams().stereo.path, path);
    fixtures::flipBytes(path, kSignatureOffset + 7, 1, 0x01);
    const PlayerRun run = runPlayer({"verify", path, streams().mono.path});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, path + ": MISMATCH\n" + streams().mono.path + ": OK\n");
}

TEST(PlayerVerify, OtherDepthsAndMissingSignaturesAreUnverifiable) {
    kt::TempDir scratch;
    const std::string dir = scratch.root();
    fixtures::FlacSpec deep;
    deep.sampleRate = 8000;
    deep.frames = 4000;
    deep.bitsPerSample = 24;
    const auto deepFile = fixtures::writeFlac(dir + "/deep.flac", deep);
    const std::string unsigned16 = dir + "/unsigned.flac";
    std::filesystem::copy_file(streams().mono.path, unsigned16);
    std::vector<uint8_t> bytes = fixtures::readFile(unsigned16);
    std::fill_n(bytes.begin() + kSignatureOffset, 16, 0);
    fixtures::writeFile(unsigned16, bytes);

    const PlayerRun run = runPlayer({"verify", deepFile.path, unsigned16});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, deepFile.path + ": UNVERIFIABLE (24-bit samples)\n" + unsigned16 +
                           ": UNVERIFIABLE (no MD5 signature stored)\n");
}

}  // namespace
}  // namespace player_test
