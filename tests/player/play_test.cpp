// play: the PCM in every output form, seeking, the hook's messages, the
// demo, and what a damaged stream gives.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/player/player_run.h"
#include "tests/support/temp_dir.h"

namespace player_test {
namespace {

// Each char goes through uint8_t before it is widened: where char is signed, a byte of 0x80 or
// more would otherwise spread its sign over the higher bytes. The bytes 40 1F 00 00 give 0x1F40,
// which is 8000. Nothing here checks bounds, so the tests assert the size of the text before they
// read fields from it.
uint32_t little32(const std::string& s, size_t at) {
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
           uint32_t(uint8_t(s[at + 3])) << 24;
}
// Both bytes are promoted to int before the shift, so the sum fits and the outer cast only narrows
// it.
uint16_t little16(const std::string& s, size_t at) { return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8); }
// AIFF keeps its numbers high byte first, so its fields need this order: 00 00 00 12 gives 18.
uint32_t big32(const std::string& s, size_t at) {
    return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 | uint32_t(uint8_t(s[at + 2])) << 8 |
           uint32_t(uint8_t(s[at + 3]));
}
uint16_t big16(const std::string& s, size_t at) { return uint16_t(uint8_t(s[at]) << 8 | uint8_t(s[at + 1])); }

// The reference bytes as a string, so that a test can compare them with captured output directly
// and cut them by byte offset with substr.
std::string referenceOf(const fixtures::FlacFile& file) {
    const auto pcm = fixtures::referencePcm(file.path);
    return std::string(pcm.begin(), pcm.end());
}

TEST(PlayerPlay, WavHoldsTheReferenceDecodeLittleEndian) {
    const auto& file = streams().stereo;
    kt::TempDir scratch;
    const std::string out = scratch.path("x.wav");
    const PlayerRun run = runPlayer({"play", file.path, "-o", out});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string wav = fileText(out);
    const auto reference = fixtures::referencePcm(file.path);
    // The header takes 44 bytes: 12 for RIFF and WAVE, 24 for the fmt chunk and 8 for the data
    // chunk's name and size. The stereo stream has 25234 frames of 4 bytes, so 100936 bytes
    // follow. A wrong size ends the test here, before a field is read past the end.
    ASSERT_EQ(wav.size(), 44 + reference.size());
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    // The RIFF size leaves out the 8 bytes of its own name and size field, hence 36 and not 44.
    EXPECT_EQ(little32(wav, 4), 36 + reference.size());
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(little32(wav, 16), 16u);
    EXPECT_EQ(little16(wav, 20), 1);      // integer PCM
    EXPECT_EQ(little16(wav, 22), 2);      // channels
    EXPECT_EQ(little32(wav, 24), 8000u);  // rate
    // Bytes per second: 8000 frames of 2 channels with 2 bytes each, 32000. The next field is the
    // 4 bytes of one such frame.
    EXPECT_EQ(little32(wav, 28), 8000u * 4);
    EXPECT_EQ(little16(wav, 32), 4);
    EXPECT_EQ(little16(wav, 34), 16);
    EXPECT_EQ(wav.substr(36, 4), "data");
    EXPECT_EQ(little32(wav, 40), reference.size());
    // The reference is big-endian, so its byte pairs are swapped first. Comparing inside
    // EXPECT_TRUE keeps a failure from printing some 100 KB of binary, which EXPECT_EQ would do.
    EXPECT_TRUE(wav.substr(44) == littleEndian(reference)) << "the WAV data differs from the reference decode";
}

TEST(PlayerPlay, AiffHoldsTheReferenceDecodeBigEndian) {
    const auto& file = streams().stereo;
    kt::TempDir scratch;
    const std::string out = scratch.path("x.aiff");
    const PlayerRun run = runPlayer({"play", file.path, "-o", out});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string aiff = fileText(out);
    const std::string reference = referenceOf(file);
    // 54 bytes come before the samples: 12 for FORM and AIFF, 26 for the COMM chunk, and 16 for
    // the SSND chunk's name, size, offset and block size.
    ASSERT_EQ(aiff.size(), 54 + reference.size());
    EXPECT_EQ(aiff.substr(0, 4), "FORM");
    EXPECT_EQ(big32(aiff, 4), 46 + reference.size());
    EXPECT_EQ(aiff.substr(8, 8), "AIFFCOMM");
    // COMM holds 2 bytes of channels, 4 of frame count, 2 of sample size and 10 of sample rate, 18
    // together.
    EXPECT_EQ(big32(aiff, 16), 18u);
    EXPECT_EQ(big16(aiff, 20), 2);
    EXPECT_EQ(big32(aiff, 22), file.spec.frames);
    EXPECT_EQ(big16(aiff, 26), 16);
    // 8000 as an 80-bit extended value: exponent 16383 + 12, mantissa 8000 << 51.
    EXPECT_EQ(aiff.substr(28, 10), std::string("\x40\x0B\xFA\x00\x00\x00\x00\x00\x00\x00", 10));
    EXPECT_EQ(aiff.substr(38, 4), "SSND");
    // The SSND size counts the offset and block size fields as well as the samples, which adds 8.
    // Both fields are zero, so the samples start directly after them at byte 54.
    EXPECT_EQ(big32(aiff, 42), 8 + reference.size());
    EXPECT_EQ(big32(aiff, 46), 0u);
    EXPECT_EQ(big32(aiff, 50), 0u);
    EXPECT_TRUE(aiff.substr(54) == reference) << "the AIFF data differs from the reference decode";
}

// Another program must read the headers: sox, where scripts/setup put it.
TEST(PlayerPlay, SoxReadsTheWavAndAiffHeaders) {
    const char* sox = "/usr/bin/sox";
    if (!std::filesystem::exists(sox)) GTEST_SKIP() << "sox is not installed (scripts/setup installs it)";
    const auto& file = streams().stereo;
    kt::TempDir scratch;
    const std::string dir = scratch.root();
    // The extension of the output name selects the container, so one loop covers both headers.
    for (const char* name : {"/x.wav", "/x.aiff"}) {
        const std::string out = dir + name;
        ASSERT_EQ(runPlayer({"play", file.path, "-o", out}).exitCode, 0);
        const auto info = fixtures::runProgram({sox, "--i", out});
        ASSERT_EQ(info.exitCode, 0) << info.errors;
        const std::string text(info.output.begin(), info.output.end());
        EXPECT_NE(text.find("Channels       : 2"), std::string::npos) << text;
        EXPECT_NE(text.find("Sample Rate    : 8000"), std::string::npos) << text;
        // The leading "= " ties the count to the start of the number, so a longer number that
        // merely ends in the same digits does not pass.
        EXPECT_NE(text.find("= " + std::to_string(file.spec.frames) + " samples"), std::string::npos) << text;
        // And the samples it reads are the reference's.
        const auto raw = fixtures::runProgram({sox, out, "-t", "raw", "-e", "signed", "-b", "16", "-B", "-"});
        // sox was asked for signed 16-bit samples with the high byte first (-B), the order of the
        // reference, so the WAV and the AIFF are both compared without swapping.
        ASSERT_EQ(raw.exitCode, 0) << raw.errors;
        EXPECT_TRUE(std::string(raw.output.begin(), raw.output.end()) == referenceOf(file)) << name;
    }
}

TEST(PlayerPlay, StandardOutputCarriesExactlyTheRawPcm) {
    // A stereo frame takes 4 bytes and a mono frame 2. Since the whole output must be equal, a
    // single message line mixed into the PCM fails the test.
    for (const auto* file : {&streams().stereo, &streams().mono}) {
        const PlayerRun run = runPlayer({"play", file->path, "-o", "-"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(run.out == referenceOf(*file)) << file->path << ": standard output is not the raw PCM";
        // The messages went to standard error instead.
        EXPECT_NE(run.err.find("format: FLAC"), std::string::npos);
    }
}

TEST(PlayerPlay, RawFileIsTheBigEndianPcm) {
    kt::TempDir scratch;
    const std::string out = scratch.path("x.raw");
    // A raw file has no header, and its byte order is that of standard output, not that of the
    // WAV.
    ASSERT_EQ(runPlayer({"play", streams().mono.path, "-o", out}).exitCode, 0);
    EXPECT_TRUE(fileText(out) == referenceOf(streams().mono));
}

TEST(PlayerPlay, FromSecondsEqualsTheReferenceFromThatSecond) {
    const auto& file = streams().stereo;
    const std::string reference = referenceOf(file);
    // Neither second starts a FLAC frame: with blocks of 1152, sample 8000 lies in frame 6 (from
    // 6912) and sample 24000 in frame 20 (from 23040). The player has to drop the samples before
    // the target.
    for (int from : {1, 3}) {
        const PlayerRun run = runPlayer({"play", file.path, "--from", std::to_string(from), "-o", "-"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // From second 3 the reference is cut at byte 96000, which leaves 4936 bytes, the last 1234
        // frames.
        EXPECT_TRUE(run.out == reference.substr(size_t(from) * 8000 * 4)) << "from " << from;
    }
}

// Deep streams are dithered by sample position, so a seek gives exactly
// the bytes that playing from the start gives from that sample on, and both
// match the reference decode brought to 16 bits by the dither model.
TEST(PlayerPlay, ADeepStreamFromSecondsEqualsPlayingFromTheStart) {
    kt::TempDir scratch;
    // Both depths come out as 16-bit stereo, so the offsets below use 4 bytes a frame whatever the
    // source depth is.
    for (uint32_t bits : {24u, 20u}) {
        fixtures::FlacSpec spec;
        spec.sampleRate = 44100;
        spec.bitsPerSample = bits;
        spec.frames = 5 * 44100;
        spec.seekTable = true;
        const auto file = fixtures::writeFlac(scratch.path("deep" + std::to_string(bits) + ".flac"), spec);
        const PlayerRun whole = runPlayer({"play", file.path, "-o", "-"});
        ASSERT_EQ(whole.exitCode, 0) << whole.err;
        // The full play is held against the model first. The seeks below are then compared with
        // it, so a failure here points at the dither and one there at the seek.
        EXPECT_TRUE(whole.out == referenceOf(file)) << bits << " bits: the PCM differs from the model";
        for (int from : {1, 3}) {
            const PlayerRun run = runPlayer({"play", file.path, "--from", std::to_string(from), "-o", "-"});
            ASSERT_EQ(run.exitCode, 0) << run.err;
            // 3 seconds are 3 * 44100 * 4 = 529200 bytes into the full output.
            EXPECT_TRUE(run.out == whole.out.substr(size_t(from) * 44100 * 4)) << bits << " bits from " << from;
        }
    }
}

// A second that begins inside a frame whose earlier samples are music and
// whose later ones are digital silence: from the start the frame is
// dithered whole, so a seek to that second gives the same dithered bytes.
TEST(PlayerPlay, ADeepStreamFromASecondInsideAFrameEqualsPlayingFromTheStart) {
    kt::TempDir scratch;
    fixtures::FlacSpec spec;
    spec.sampleRate = 8000;
    spec.bitsPerSample = 24;
    spec.frames = 3 * 8000;
    spec.blockSize = 4096;  // frame 1 holds samples 4096 to 8191: music, then silence from 8000
    spec.signal = fixtures::SignalKind::MusicThenSilence;
    const auto file = fixtures::writeFlac(scratch.path("fade.flac"), spec);
    const PlayerRun whole = runPlayer({"play", file.path, "-o", "-"});
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    EXPECT_TRUE(whole.out == referenceOf(file)) << "the PCM differs from the model";
    // Second 1 is sample 8000, which leaves 192 samples of frame 1, all silent. A player that
    // judged only those samples would see pure silence and leave out the dither that the whole
    // frame gets.
    const PlayerRun run = runPlayer({"play", file.path, "--from", "1", "-o", "-"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(run.out == whole.out.substr(size_t(8000) * 4)) << "a seek into the frame shifted its end exactly";
}

// Frames cut out of the middle: the player writes the silence libFLAC fills
// the gap with and every frame after it, as the reference decoder does.
TEST(PlayerPlay, AStreamWithAGapPlaysAsTheReferenceDecodesIt) {
    kt::TempDir scratch;
    std::vector<fixtures::GapStream> gaps = fixtures::gapStreams();
    // Both sets go into one list so that they pass through the same checks; the trace below names
    // the stream that failed.
    for (const auto& stress : fixtures::gapStressStreams()) gaps.push_back(stress);
    for (const auto& gap : gaps) {
        SCOPED_TRACE(gap.name);
        const auto file = fixtures::writeGapStream(scratch.path(std::string(gap.name) + ".flac"), gap);
        const auto decoded = fixtures::referenceDecode(file.path, true);
        // The decoded samples are packed at the bit depth the decoder reported, which gives bytes
        // that can be compared with the player's output.
        const auto reference = fixtures::packPcm(decoded.samples, decoded.bitsPerSample);
        const PlayerRun run = runPlayer({"play", file.path, "-o", "-"});
        // These checks do not end the test, so one bad stream does not hide the results of the
        // others. The size is compared separately because it tells a gap of the wrong length from
        // wrong samples.
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out.size(), reference.size());
        EXPECT_TRUE(run.out == std::string(reference.begin(), reference.end())) << "the PCM differs";
    }
}

TEST(PlayerPlay, SeekingPastTheEndIsRefused) {
    // The stream lasts 25234 / 8000 = 3.154 seconds, which the message cuts to hundredths. The
    // request is refused with exit code 1 and one line.
    const PlayerRun run = runPlayer({"play", streams().stereo.path, "--from", "60"});
    EXPECT_EQ(run.exitCode, 1);
    ASSERT_EQ(run.errLines().size(), 1u) << run.err;
    EXPECT_NE(run.err.find("cannot seek to 60 s; the stream is 0:03.15 long"), std::string::npos) << run.err;
}

// Inside the stated length, a seek the decoder cannot make (the stream is
// cut before that second) is said to be the decoder's.
TEST(PlayerPlay, ASeekTheDecoderCannotMakeSaysSo) {
    const auto& source = streams().stereo;
    kt::TempDir scratch;
    const std::string path = scratch.path("cut.flac");
    std::filesystem::copy_file(source.path, path);
    // Cutting at the start of frame 5 leaves frames 0 to 4, that is 5760 samples or 0.72 seconds.
    // The stream information still states 25234, so second 2 (sample 16000) passes the length
    // check and fails only in the decoder.
    fixtures::truncateFile(path, source.frames.at(5).offset);
    const PlayerRun run = runPlayer({"play", path, "--from", "2"});
    EXPECT_EQ(run.exitCode, 1);
    ASSERT_EQ(run.errLines().size(), 1u) << run.err;
    EXPECT_EQ(run.errLines()[0], "kestrel-player: " + path + ": the decoder could not seek to 2 s");
}

TEST(PlayerPlay, PrintsTheHookMessagesInUtf8AndTheSummary) {
    const auto& file = streams().stereo;
    const PlayerRun run = runPlayer({"play", file.path});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The whole text is compared, so a new, missing or reordered line fails here. The stream line
    // gives whole seconds and the summary hundredths. The DATE tag of the fixture has no line of
    // its own. When editing these strings, note that a \x escape also swallows any hex digits that
    // follow it.
    EXPECT_EQ(run.out,
              "format: FLAC\n"
              "stream: 8000 Hz, stereo, 0:03\n"
              "title: Caf\xC3\xA9 \"quoted\" back\\slash\n"
              "artist: Bj\xC3\xB6rk M\xC3\xBCller\n"
              "album: Se\xC3\xB1or\n"
              "display: Bj\xC3\xB6rk M\xC3\xBCller / Se\xC3\xB1or\n"
              "duration 0:03.15, 25234 frames delivered (3.15 s)\n");
    EXPECT_EQ(run.err, "");  // off a terminal: no progress bar
}

TEST(PlayerPlay, AnUntaggedStreamIsTitledByItsFileName) {
    const PlayerRun run = runPlayer({"play", streams().mono.path});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The title is the file name mono.flac without its extension. The stream line is part of the
    // search, so the title must come directly after it.
    EXPECT_NE(run.out.find("stream: 8000 Hz, mono, 0:02\ntitle: mono\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("display:"), std::string::npos);
}

TEST(PlayerPlay, TheDemoPlaysWithNoArguments) {
    // An empty argument list is the case under test: not even the play command is given.
    const PlayerRun run = runPlayer({});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("title: Canci\xC3\xB3n del b\xC3\xBAho\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("artist: Zo\xC3\xAB M\xC3\xBCller\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("176400 frames delivered"), std::string::npos) << run.out;
}

// A failed decode takes its partial output away and says so; with
// --keep-partial the WAV holds what was delivered, and its header says so.
TEST(PlayerPlay, ADamagedStreamStopsWithAReasonAndACorrectHeader) {
    const auto& source = streams().stereo;
    kt::TempDir scratch;
    const std::string dir = scratch.root();
    const std::string path = dir + "/cut.flac";
    std::filesystem::copy_file(source.path, path);
    // The cut falls on a frame boundary, so the five frames that remain are whole. The failure
    // comes from the missing rest, not from a broken frame.
    fixtures::truncateFile(path, source.frames.at(5).offset);
    const std::string out = dir + "/cut.wav";
    const PlayerRun removed = runPlayer({"play", path, "-o", out});
    EXPECT_EQ(removed.exitCode, 1);
    ASSERT_EQ(removed.errLines().size(), 1u) << removed.err;
    EXPECT_NE(removed.err.find(path + ": the stream ends early"), std::string::npos) << removed.err;
    EXPECT_NE(removed.err.find("; removed the partial output " + out), std::string::npos) << removed.err;
    EXPECT_FALSE(std::filesystem::exists(out));

    // The first run has taken cut.wav away, so this one starts from the same state and differs
    // only in --keep-partial.
    const PlayerRun run = runPlayer({"play", path, "-o", out, "--keep-partial"});
    EXPECT_EQ(run.exitCode, 1);
    ASSERT_EQ(run.errLines().size(), 1u) << run.err;
    EXPECT_NE(run.err.find("; kept the partial output " + out), std::string::npos) << run.err;
    const std::string wav = fileText(out);
    // Without this check a shorter file would make the field reads run past the end and the
    // unsigned subtraction below wrap around.
    ASSERT_GE(wav.size(), 44u);
    // Both size fields are measured against the file itself. A header still holding the size
    // expected from the stated 25234 frames would fail, because fewer were delivered.
    EXPECT_EQ(little32(wav, 40), wav.size() - 44);
    EXPECT_EQ(little32(wav, 4), wav.size() - 8);
}

}  // namespace
}  // namespace player_test

namespace player_test {
namespace {

// What play says about streams that disagree with their stream information.
TEST(PlayerPlay, StreamsThatDisagreeWithTheirStreamInformation) {
    kt::TempDir scratch;
    const std::string longer = scratch.path("longer.flac");
    std::filesystem::copy_file(streams().stereo.path, longer);
    // The stream really holds 25234 frames. The extra 5234 are played as well, and the exit code
    // stays 0: the mismatch is reported without being a failure.
    fixtures::lieInStreamInfo(longer, {.totalSamples = 20000});
    const PlayerRun run = runPlayer({"play", longer});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ASSERT_EQ(run.errLines().size(), 1u) << run.err;
    EXPECT_EQ(run.errLines()[0], "kestrel-player: " + longer +
                                     ": the stream gave 25234 frames, more than the 20000 its stream information states");

    const std::string rateless = scratch.path("rateless.flac");
    std::filesystem::copy_file(streams().stereo.path, rateless);
    fixtures::lieInStreamInfo(rateless, {.sampleRate = 0});
    // Each of these needs a rate: the WAV and AIFF headers store it, and --from multiplies by it
    // to find the sample. The last argument tells the cases apart in a failure.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"play", rateless, "-o", scratch.path("r.wav")},
             {"play", rateless, "-o", scratch.path("r.aiff")},
             {"play", rateless, "--from", "1"}}) {
        const PlayerRun refused = runPlayer(args);
        EXPECT_EQ(refused.exitCode, 1) << args.back() << ": " << refused.out;
        ASSERT_EQ(refused.errLines().size(), 1u) << refused.err;
        EXPECT_NE(refused.err.find("sample rate"), std::string::npos) << refused.err;
    }
    EXPECT_FALSE(std::filesystem::exists(scratch.path("r.wav")));
}

TEST(PlayerPlay, AStreamOfUnknownLengthPlaysToItsEnd) {
    kt::TempDir scratch;
    fixtures::FlacSpec spec;
    spec.sampleRate = 8000;
    spec.frames = 8000;
    // The stream information then gives no total, so the player learns where the stream ends only
    // by reaching it.
    spec.stateTotalSamples = false;
    const auto file = fixtures::writeFlac(scratch.path("unknown.flac"), spec);
    const PlayerRun run = runPlayer({"play", file.path});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The time in brackets comes from the frames delivered, 8000 / 8000, so it can be shown even
    // though the duration cannot.
    EXPECT_NE(run.out.find("duration unknown, 8000 frames delivered (1.00 s)\n"), std::string::npos) << run.out;

    // On a terminal (script(1) gives it one) the progress shows the time
    // played and nothing of a length it does not know.
    if (!std::filesystem::exists("/usr/bin/script")) GTEST_SKIP() << "script(1) is not installed";
    // -e makes script return the player's exit code, -c takes the command, and the typescript goes
    // to /dev/null. Both streams of the player arrive in terminal.out. A terminal turns \n into
    // \r\n, so the searches contain no line end.
    const PlayerRun terminal = runPlayerShell("/usr/bin/script -qec 'PLAYER play " + file.path + "' /dev/null");
    ASSERT_EQ(terminal.exitCode, 0) << terminal.err;
    EXPECT_NE(terminal.out.find("\r0:00"), std::string::npos) << terminal.out;
    // The search covers all the terminal text, so a display line, which joins artist and album
    // with " / ", would fail it too.
    EXPECT_EQ(terminal.out.find(" / "), std::string::npos) << terminal.out;
}

TEST(PlayerPlay, AStreamShorterThanASecondHasAKnownLengthOnATerminal) {
    if (!std::filesystem::exists("/usr/bin/script")) GTEST_SKIP() << "script(1) is not installed";
    kt::TempDir scratch;
    fixtures::FlacSpec spec;
    spec.sampleRate = 8000;
    spec.frames = 4000;
    const auto file = fixtures::writeFlac(scratch.path("half.flac"), spec);
    const PlayerRun terminal = runPlayerShell("/usr/bin/script -qec 'PLAYER play " + file.path + "' /dev/null");
    ASSERT_EQ(terminal.exitCode, 0) << terminal.err;
    // Half a second is shown as 0:00 in whole seconds. The total must still appear: a known length
    // that rounds down to zero is not an unknown one.
    EXPECT_NE(terminal.out.find("] 0:00 / 0:00"), std::string::npos) << terminal.out;
    EXPECT_NE(terminal.out.find("duration 0:00.50"), std::string::npos) << terminal.out;
}

}  // namespace
}  // namespace player_test

namespace player_test {
namespace {

// The low word comes first. Each half is widened before the shift, because shifting a 32-bit value
// by 32 is undefined.
uint64_t little64(const std::string& s, size_t at) { return uint64_t{little32(s, at)} | uint64_t{little32(s, at + 4)} << 32; }

// A WAV output expected to pass 4 GiB is written as RF64, its sizes in
// the ds64 chunk. The stream states 2^31 frames and gives far fewer, so
// the header is started as RF64 and then corrected to what was delivered.
TEST(PlayerPlay, AWavOutputExpectedAboveFourGiBIsRf64) {
    const auto& file = streams().stereo;
    kt::TempDir scratch;
    const std::string path = scratch.path("huge.flac");
    std::filesystem::copy_file(file.path, path);
    // 2^31 frames of 4 bytes are 8 GiB, more than a 32-bit size field can hold.
    fixtures::lieInStreamInfo(path, {.totalSamples = uint64_t{1} << 31});
    const std::string out = scratch.path("huge.wav");
    // The stream ends early, which is a failure, so without --keep-partial no file would be left
    // to examine.
    const PlayerRun run = runPlayer({"play", path, "-o", out, "--keep-partial"});
    EXPECT_EQ(run.exitCode, 1) << "the stream ends before the frames it states";
    const std::string wav = fileText(out);
    const std::string reference = littleEndian(fixtures::referencePcm(file.path));
    // The header grows to 80 bytes: 12 for RF64 and WAVE, 36 for the ds64 chunk, 24 for fmt and 8
    // for the data chunk's name and size.
    ASSERT_EQ(wav.size(), 80 + reference.size());
    EXPECT_EQ(wav.substr(0, 4), "RF64");
    // All ones in a 32-bit size tells a reader to take the size from ds64. The data size at byte
    // 76 is marked the same way.
    EXPECT_EQ(little32(wav, 4), 0xFFFFFFFFu);
    EXPECT_EQ(wav.substr(8, 8), "WAVEds64");
    EXPECT_EQ(little32(wav, 16), 28u);
    // ds64 holds the RIFF size, the data size and the frame count, 8 bytes each, then a 4-byte
    // table length, 28 in all. The three values must be those of the 25234 frames delivered, not
    // of the 2^31 stated.
    EXPECT_EQ(little64(wav, 20), wav.size() - 8);
    EXPECT_EQ(little64(wav, 28), reference.size());
    EXPECT_EQ(little64(wav, 36), file.spec.frames);
    EXPECT_EQ(wav.substr(48, 4), "fmt ");
    EXPECT_EQ(wav.substr(72, 4), "data");
    EXPECT_EQ(little32(wav, 76), 0xFFFFFFFFu);
    EXPECT_TRUE(wav.substr(80) == reference);
}

}  // namespace
}  // namespace player_test

namespace player_test {
namespace {

// A stream whose STREAMINFO states no length (as one encoded to a pipe)
// with a damaged frame: a failure however it is played, and an output
// file that is taken away, with no line calling anything written.
TEST(PlayerPlay, ADamagedStreamOfUnstatedLengthFails) {
    kt::TempDir scratch;
    fixtures::FlacSpec spec = streams().stereo.spec;
    spec.stateTotalSamples = false;
    const auto file = fixtures::writeFlac(scratch.path("unstated.flac"), spec);
    // Frames 0 to 2 stay intact, so decoding stops after 3 * 1152 = 3456 frames, the count in the
    // message below.
    fixtures::breakFrameCrc(file, 3);
    const std::string wav = scratch.path("unstated.wav");
    // The three ways to play: with no output option, into a file, and to standard output.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"play", file.path}, {"play", file.path, "-o", wav}, {"play", file.path, "-o", "-"}}) {
        SCOPED_TRACE(args.back());
        const PlayerRun run = runPlayer(args);
        EXPECT_EQ(run.exitCode, 1);
        // With -o - the messages move to standard error, so that is where a false success line
        // would appear.
        const std::string text = args.back() == "-" ? run.err : run.out;
        EXPECT_EQ(text.find("wrote"), std::string::npos) << text;
        EXPECT_EQ(text.find("delivered"), std::string::npos) << text;
        // Standard error may also hold the ordinary messages when the PCM goes to standard output.
        // Only lines that start with the program's name are counted as errors.
        std::vector<std::string> lines;
        for (const auto& line : run.errLines())
            if (line.rfind("kestrel-player", 0) == 0) lines.push_back(line);
        ASSERT_EQ(lines.size(), 1u) << run.err;
        EXPECT_EQ(lines[0].rfind("kestrel-player: " + file.path + ": the stream is damaged: decoding stopped after 3456 frames", 0), 0u)
            << lines[0];
        EXPECT_FALSE(std::filesystem::exists(wav));
    }
}

// A short stream shows its real length, a stream that states none says
// its length is unknown: in play's summary and in info.
TEST(PlayerPlay, ZeroAndUnknownLengthsAreToldApart) {
    kt::TempDir scratch;
    // Designated initializers must follow the order in which the members are declared, so keep it
    // when adding a field.
    const auto half = fixtures::writeFlac(scratch.path("half.flac"), {.sampleRate = 8000, .frames = 4000});
    const auto unstated = fixtures::writeFlac(scratch.path("unstated.flac"),
                                              {.sampleRate = 8000, .frames = 4000, .stateTotalSamples = false});

    const PlayerRun shortRun = runPlayer({"play", half.path});
    ASSERT_EQ(shortRun.exitCode, 0) << shortRun.err;
    EXPECT_NE(shortRun.out.find("\nduration 0:00.50, 4000 frames delivered (0.50 s)\n"), std::string::npos)
        << shortRun.out;
    const PlayerRun unknownRun = runPlayer({"play", unstated.path});
    ASSERT_EQ(unknownRun.exitCode, 0) << unknownRun.err;
    EXPECT_NE(unknownRun.out.find("stream: 8000 Hz, stereo, length unknown\n"), std::string::npos) << unknownRun.out;
    EXPECT_NE(unknownRun.out.find("\nduration unknown, 4000 frames delivered (0.50 s)\n"), std::string::npos)
        << unknownRun.out;

    const PlayerRun info = runPlayer({"info", "--json", half.path, unstated.path});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    const std::string firstLine = info.out.substr(0, info.out.find('\n'));
    const std::string secondLine = info.out.substr(firstLine.size() + 1);
    // The comma and the brace after the zero are part of the search, so a fraction such as 0.5
    // does not match. The JSON gives whole seconds, 0 for 4000 frames at 8000 Hz.
    EXPECT_NE(firstLine.find("\"length_s\":0,"), std::string::npos) << firstLine;
    EXPECT_NE(firstLine.find("\"duration_s\":0}"), std::string::npos) << firstLine;
    // null marks the unstated length, so a script can tell it from the 0 of the half-second
    // stream.
    EXPECT_NE(secondLine.find("\"length_s\":null,"), std::string::npos) << secondLine;
    EXPECT_NE(secondLine.find("\"duration_s\":null}"), std::string::npos) << secondLine;
    const PlayerRun text = runPlayer({"info", unstated.path});
    EXPECT_NE(text.out.find("  length:   unknown\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("  duration: unknown\n"), std::string::npos) << text.out;
}

// --until stops at a whole second, as the reference decodes it; past the
// stated end it is refused, before anything is written.
TEST(PlayerPlay, UntilSecondsStopsThere) {
    const auto& file = streams().stereo;
    const std::string reference = referenceOf(file);
    const PlayerRun run = runPlayer({"play", file.path, "--from", "1", "--until", "2", "-o", "-"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The end is exclusive: samples 8000 to 15999 are written, bytes 32000 to 63999 of the
    // reference.
    EXPECT_TRUE(run.out == reference.substr(8000 * 4, 8000 * 4)) << run.out.size() << " bytes";
    // This run also covers the form with an equals sign, and an end without a start: 96000 bytes
    // from the beginning.
    const PlayerRun whole = runPlayer({"play", file.path, "--until=3", "-o", "-"});
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    EXPECT_TRUE(whole.out == reference.substr(0, 3 * 8000 * 4)) << whole.out.size() << " bytes";

    kt::TempDir scratch;
    // Second 4 is the first whole second past the end at 3.15.
    const PlayerRun past = runPlayer({"play", file.path, "--until", "4", "-o", scratch.path("x.wav")});
    EXPECT_EQ(past.exitCode, 1);
    ASSERT_EQ(past.errLines().size(), 1u) << past.err;
    EXPECT_EQ(past.errLines()[0], "kestrel-player: " + file.path + ": cannot play until 4 s; the stream is 0:03.15 long");
    EXPECT_FALSE(std::filesystem::exists(scratch.path("x.wav")));
}

// -s: nothing but the PCM and the errors.
TEST(PlayerPlay, SilentPrintsOnlyErrors) {
    kt::TempDir scratch;
    for (const char* silent : {"-s", "--silent"}) {
        // Both passes write the same x.raw, so the second finds the file of the first in its
        // place, hence -f.
        const PlayerRun run = runPlayer({"play", streams().stereo.path, silent, "-o", scratch.path("x.raw"), "-f"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
    }
    // Silence covers the messages only: the refusal still gives its one line and exit code 1.
    const PlayerRun failed = runPlayer({"play", streams().stereo.path, "-s", "--from", "60"});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.out, "");
    EXPECT_EQ(failed.errLines().size(), 1u) << failed.err;
}

}  // namespace
}  // namespace player_test
