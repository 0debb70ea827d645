// verify: OK for good files, MISMATCH for an altered signature,
// UNVERIFIABLE where the signature cannot be compared.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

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

// Every way a stream can fail its check: the verdict on standard output,
// one line on standard error saying why, exit 1, and the next file still
// checked.
TEST(PlayerVerify, EachFaultIsReportedAsWhatItIs) {
    struct Fault {
        const char* name;
        std::function<void(const std::string& path)> damage;
        const char* verdict;
        const char* why;
    };
    const auto& source = streams().stereo;
    const Fault faults[] = {
        {"altered-signature", [](const std::string& p) { fixtures::flipBytes(p, kSignatureOffset + 7, 1, 0x01); },
         "MISMATCH", "the decoded audio does not match the MD5 signature"},
        {"cut", [&](const std::string& p) { fixtures::truncateFile(p, source.frames.at(5).offset); }, "SHORT",
         "the stream ends early: it gave 5760 of 25234 frames"},
        {"states-more", [&](const std::string& p) { fixtures::lieInStreamInfo(p, {.totalSamples = 30000}); },
         "SHORT", "the stream ends early: it gave 25234 of 30000 frames"},
        {"states-fewer", [&](const std::string& p) { fixtures::lieInStreamInfo(p, {.totalSamples = 20000}); },
         "LONG", "the stream gave 25234 frames, more than the 20000 it states"},
        {"corrupted-frame", [&](const std::string& p) {
             fixtures::FlacFile copy = source;
             copy.path = p;
             fixtures::breakFrameCrc(copy, 3);
         },
         "DAMAGED", "decoding stopped at a damaged frame"},
    };
    kt::TempDir scratch;
    for (const auto& fault : faults) {
        const std::string path = scratch.path(std::string(fault.name) + ".flac");
        std::filesystem::copy_file(source.path, path);
        fault.damage(path);
        const PlayerRun run = runPlayer({"verify", path, streams().mono.path});
        EXPECT_EQ(run.exitCode, 1) << fault.name;
        EXPECT_EQ(run.out, path + ": " + fault.verdict + "\n" + streams().mono.path + ": OK\n") << fault.name;
        ASSERT_EQ(run.errLines().size(), 1u) << fault.name << ": " << run.err;
        EXPECT_EQ(run.errLines()[0].rfind("kestrel-player: " + path + ": " + fault.why, 0), 0u)
            << fault.name << ": " << run.err;
    }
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

    // Unverifiable does not hide damage: a 24-bit stream cut in a frame is damaged.
    const std::string cut = dir + "/deep-cut.flac";
    std::filesystem::copy_file(deepFile.path, cut);
    fixtures::truncateFile(cut, deepFile.size * 2 / 3);
    const PlayerRun damaged = runPlayer({"verify", cut});
    EXPECT_EQ(damaged.exitCode, 1);
    EXPECT_EQ(damaged.out, cut + ": DAMAGED\n") << damaged.err;
    EXPECT_EQ(damaged.errLines().size(), 1u) << damaged.err;
}

}  // namespace
}  // namespace player_test

namespace player_test {
namespace {

// Valid streams whose signature cannot settle everything: a stated length
// of 0 says nothing (never LONG), and an 8-bit stream's signature covers
// samples the 16-bit output does not carry (never MISMATCH).
TEST(PlayerVerify, ValidStreamsAreNeverCalledFaulty) {
    kt::TempDir scratch;
    const auto unstated = fixtures::writeFlac(scratch.path("unstated.flac"),
                                              {.sampleRate = 8000, .frames = 6000, .stateTotalSamples = false});
    // As the flac program writes a stream it encodes to a pipe: no length, no signature.
    const std::string raw = scratch.path("noise.raw");
    fixtures::writeFile(raw, std::vector<uint8_t>(24000, 0x5A));
    const auto piped = fixtures::runProgram({fixtures::flacProgram(), "-s", "--force-raw-format", "--endian=little",
                                             "--sign=signed", "--channels=2", "--bps=16", "--sample-rate=8000", "-c",
                                             "-"},
                                            raw);
    ASSERT_EQ(piped.exitCode, 0) << piped.errors;
    const std::string pipedPath = scratch.path("piped.flac");
    fixtures::writeFile(pipedPath, piped.output);
    const auto eightBit =
        fixtures::writeFlac(scratch.path("eight.flac"), {.sampleRate = 8000, .bitsPerSample = 8, .frames = 4000});

    const PlayerRun run = runPlayer({"verify", unstated.path, pipedPath, eightBit.path});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, unstated.path + ": OK\n" + pipedPath + ": UNVERIFIABLE (no MD5 signature stored)\n" +
                           eightBit.path + ": UNVERIFIABLE (8-bit samples)\n");
    EXPECT_EQ(run.err, "");
}

// Every file of a mixed list gets exactly one verdict line, in order,
// refused ones included.
TEST(PlayerVerify, EveryFileGetsOneVerdictLine) {
    kt::TempDir scratch;
    const std::string dir = scratch.root();
    fixtures::writeFlac(dir + "/six.flac", {.sampleRate = 8000, .channels = 6, .frames = 2000});
    fixtures::writeFile(dir + "/text.flac", {'h', 'i'});
    const std::string cut = dir + "/cut.flac";
    std::filesystem::copy_file(streams().stereo.path, cut);
    fixtures::truncateFile(cut, streams().stereo.frames.at(5).offset);
    const PlayerRun run = runPlayer(
        {"verify", streams().stereo.path, dir + "/six.flac", dir + "/missing.flac", cut, dir + "/text.flac",
         streams().mono.path});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, streams().stereo.path + ": OK\n" + dir + "/six.flac: REFUSED\n" + dir +
                           "/missing.flac: REFUSED\n" + cut + ": SHORT\n" + dir + "/text.flac: REFUSED\n" +
                           streams().mono.path + ": OK\n");
    EXPECT_EQ(run.errLines().size(), 4u) << run.err;
}

}  // namespace
}  // namespace player_test
