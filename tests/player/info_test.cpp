// info: every query answered, as text and as JSON, several files at once.
#include <gtest/gtest.h>

#include <filesystem>

#include "sim/system.h"
#include "tests/player/player_run.h"
#include "tests/support/temp_dir.h"

namespace player_test {
namespace {

// Compares the whole output with one string, so key order, escaping and the closing newline all
// count, not just the values.
TEST(PlayerInfo, JsonAnswersMatchTheFile) {
    const auto& source = streams().stereo;
    kt::TempDir scratch;
    const std::string dir = scratch.root();
    const std::string path = dir + "/tagged.flac";
    // The comment is attached to a file, so it goes on a copy; the stream from streams() is also
    // used by other tests.
    std::filesystem::copy_file(source.path, path);
    {
        // The file's comment, set the way the system keeps it, in its 8-bit set.
        sim::System system;
        // The literal is split before the e because a hex escape takes every hex digit that
        // follows it. The bytes FC and DF must come back as the UTF-8 pairs C3 BC and C3 9F, and
        // the tab and quotes as JSON escapes.
        ASSERT_TRUE(system.dos().setComment(path, "Gr\xFC\xDF" "e\t\"tab\""));
    }
    const PlayerRun run = runPlayer({"info", "--json", path});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "{\"path\":\"" + path + "\",\"size_bytes\":" + std::to_string(source.size) +
                           ",\"length_s\":3,\"format\":\"FLAC\",\"artist\":\"Bj\xC3\xB6rk M\xC3\xBCller\","
                           "\"title\":\"Caf\xC3\xA9 \\\"quoted\\\" back\\\\slash\",\"album\":\"Se\xC3\xB1or\","
                           "\"date\":\"1999-04-01\",\"comment\":\"Gr\xC3\xBC\xC3\x9F" "e\\t\\\"tab\\\"\","
                           "\"sample_rate_hz\":8000,\"channels\":2,\"duration_s\":3}\n");
}

TEST(PlayerInfo, TextListsEveryAnswer) {
    const PlayerRun run = runPlayer({"info", streams().mono.path});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Tags the stream lacks still get their label and padding with nothing after it, so the
    // expected text has trailing spaces.
    EXPECT_EQ(run.out, streams().mono.path + "\n  size:     " + std::to_string(streams().mono.size) +
                           " bytes\n  length:   2 s\n  format:   FLAC\n  artist:   \n  title:    mono\n"
                           "  album:    \n  date:     \n  comment:  \n  rate:     8000 Hz\n  channels: 1\n"
                           "  duration: 2 s\n");
}

// JSON Lines: a refused file is a record of its own, the exit status
// still says it failed, and tags that are absent are null.
TEST(PlayerInfo, ABadFileDoesNotStopTheOthers) {
    kt::TempDir scratch;
    const std::string dir = scratch.root();
    const std::string text = dir + "/notes.txt";
    fixtures::writeFile(text, {'h', 'e', 'l', 'l', 'o', '\n'});
    // The bad file stands between two good ones, so the record after it shows that the run went
    // on.
    const PlayerRun run = runPlayer({"info", "--json", streams().stereo.path, text, streams().mono.path});
    EXPECT_EQ(run.exitCode, 1);
    // Fatal on a mismatch, because the next check indexes the first line.
    ASSERT_EQ(run.errLines().size(), 1u) << run.err;
    EXPECT_EQ(run.errLines()[0], "kestrel-player: " + text + ": not a FLAC stream");
    const size_t first = run.out.find("\"path\":\"" + streams().stereo.path + "\"");
    const size_t second = run.out.find("\"path\":\"" + streams().mono.path + "\"");
    // npos is the largest size_t, so a missing second record would satisfy the order check below;
    // both finds are tested first.
    EXPECT_NE(first, std::string::npos);
    EXPECT_NE(second, std::string::npos);
    EXPECT_LT(first, second);
    // One newline per input, the refused one included.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 3);
    // The newlines at both ends make this a complete line that follows an earlier record.
    EXPECT_NE(run.out.find("\n{\"path\":\"" + text + "\",\"error\":\"not a FLAC stream\"}\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\"artist\":null,\"title\":\"mono\",\"album\":null,\"date\":null,\"comment\":null"),
              std::string::npos)
        << run.out;
}

}  // namespace
}  // namespace player_test

namespace player_test {
namespace {

// A tag cannot drive the terminal: control characters show as '?', and
// JSON escapes them.
TEST(PlayerInfo, ControlCharactersInTagsAreDefused) {
    kt::TempDir scratch;
    fixtures::FlacSpec spec;
    spec.sampleRate = 8000;
    spec.frames = 800;
    // Holds two control bytes, ESC (1b) and BEL (07). Only these are replaced; the printable
    // "[31m" between them stays, giving "red?[31m?".
    spec.comments = {"ARTIST=red\x1b[31m\x07"};
    const auto file = fixtures::writeFlac(scratch.path("escape.flac"), spec);
    const PlayerRun text = runPlayer({"info", file.path});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("  artist:   red?[31m?\n"), std::string::npos) << text.out;
    const PlayerRun json = runPlayer({"info", "--json", file.path});
    EXPECT_NE(json.out.find("\"artist\":\"red\\u001b[31m\\u0007\""), std::string::npos) << json.out;
    const PlayerRun play = runPlayer({"play", file.path});
    EXPECT_NE(play.out.find("artist: red?[31m?\n"), std::string::npos) << play.out;
}

}  // namespace
}  // namespace player_test

namespace player_test {
namespace {

// Standard input that cannot be copied still gets its record.
TEST(PlayerInfo, StandardInputWithoutATemporaryDirectoryGetsItsRecord) {
    // The redirected stream is a valid one, so the directory named by TMPDIR is what makes the
    // first input fail.
    const PlayerRun run =
        runPlayerShell("TMPDIR=/nonexistent PLAYER info --json - " + streams().mono.path + " <" + streams().stereo.path);
    EXPECT_EQ(run.exitCode, 1);
    ASSERT_EQ(run.errLines().size(), 1u) << run.err;
    const std::string why = "cannot make a temporary directory to read it from: No such file or directory";
    EXPECT_EQ(run.errLines()[0], "kestrel-player: -: " + why);
    // rfind from position 0 matches only at the start, so the error record must come first and the
    // mono file's record directly after it.
    EXPECT_EQ(run.out.rfind("{\"path\":\"-\",\"error\":\"" + why + "\"}\n{\"path\":\"" + streams().mono.path + "\",", 0),
              0u)
        << run.out;
}

}  // namespace
}  // namespace player_test
