// The command line: refusals, usage errors, help, and the about panel.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/player/player_run.h"
#include "tests/support/temp_dir.h"

namespace player_test {
namespace {

struct Refusal {
    // A name in the scratch directory, or an absolute path if it starts with a slash.
    const char* name;
    const char* reason;  // what the line on standard error must say
};

// Each refused file: exit 1 and one line naming the file and the reason,
// for play, info and verify alike; verify also gives it its verdict line.
TEST(PlayerCommandLine, RefusedFilesGiveOneClearLine) {
    kt::TempDir scratch;
    const std::string dir = scratch.root();
    fixtures::writeFile(dir + "/text.flac", {'h', 'e', 'l', 'l', 'o'});
    fixtures::writeFile(dir + "/empty.flac", {});
    // The shared stream is copied first because the tag is put into the file itself, and other
    // tests use the original.
    std::filesystem::copy_file(streams().mono.path, dir + "/id3.flac");
    fixtures::prependId3v2(dir + "/id3.flac");
    fixtures::FlacSpec six;
    six.sampleRate = 8000;
    six.channels = 6;
    six.frames = 2000;
    fixtures::writeFlac(dir + "/six.flac", six);
    std::filesystem::copy_file(streams().mono.path, dir + "/nostreaminfo.flac");
    fixtures::dropStreamInfo(dir + "/nostreaminfo.flac");
    std::filesystem::create_directory(dir + "/folder.flac");

    const Refusal refusals[] = {
        {"missing.flac", "no such file"},
        {"text.flac", "not a FLAC stream"},
        {"empty.flac", "the file is empty"},
        {"id3.flac", "begins with an ID3 tag"},
        {"six.flac", "has 6 channels"},
        {"nostreaminfo.flac", "stream information block is missing"},
        {"folder.flac", "is a directory"},
        {"/dev/null", "is not a regular file"},
    };
    for (const auto& refusal : refusals) {
        // Keeps /dev/null as it is; the other names get the scratch directory in front.
        const std::string path = refusal.name[0] == '/' ? refusal.name : dir + "/" + refusal.name;
        for (const char* command : {"play", "info", "verify"}) {
            const PlayerRun run = runPlayer({command, path});
            EXPECT_EQ(run.exitCode, 1) << command << " " << refusal.name;
            // Standard output stays empty for play and info. Only verify writes there, so its
            // verdict can be read apart from the reason.
            EXPECT_EQ(run.out, command == std::string("verify") ? path + ": REFUSED\n" : "")
                << command << " " << refusal.name;
            // Asserted, not just expected, because the first line is indexed next.
            ASSERT_EQ(run.errLines().size(), 1u) << command << " " << refusal.name << ": " << run.err;
            const std::string line = run.errLines()[0];
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test.
            EXPECT_EQ(line.rfind("kestrel-player: " + path + ": ", 0), 0u) << line;
            EXPECT_NE(line.find(refusal.reason), std::string::npos) << command << ": " << line;
        }
    }
}

TEST(PlayerCommandLine, UsageErrorsExitTwo) {
    const std::string file = streams().mono.path;
    kt::TempDir scratch;
    // The extension is one the player takes for output, so the last usage below is refused for
    // naming its input as output and not for its name.
    const std::string rawNamed = scratch.path("song.raw");
    std::filesystem::copy_file(file, rawNamed);
    // Several entries differ from a valid call in one point only. "--from 2 --until 2" is an empty
    // range, and "--format" together with "-o" is refused even when the two agree. A new entry
    // should likewise have a single thing wrong, or it no longer shows which rule refused it.
    const std::vector<std::vector<std::string>> usages = {
        {"dance"},
        {"play"},
        {"play", file, file, "-o", "x.wav"},
        {"play", file, "-o", "x.wav", "--format", "raw"},
        {"play", file, "--format", "mp3"},
        {"play", "-", "--format", "wav"},
        {"play", file, "--from=soon"},
        {"info", "--json=yes", file},
        {"play", file, "-o"},
        {"play", file, "-o", "out.mp3"},
        {"play", file, "--from", "soon"},
        {"play", file, "--from", "-2"},
        {"play", file, "--from", "4294967296"},
        {"play", file, "--from", "2", "--until", "2"},
        {"play", file, "--until", "soon"},
        {"play", file, "-o", "x.wav", "--format", "wav"},
        {"play", file, "--loud"},
        {"info"},
        {"info", "--xml", file},
        {"verify"},
        {"about", file},
        {"play", rawNamed, "-o", rawNamed},
    };
    for (const auto& args : usages) {
        const PlayerRun run = runPlayer(args);
        // Exit 2 marks a wrong call; exit 1, as above, a file or output that failed.
        EXPECT_EQ(run.exitCode, 2) << args[0] << " " << (args.size() > 1 ? args.back() : "");
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("--help"), std::string::npos) << run.err;
    }
    // A refusal has to come before the output is opened, otherwise an empty file would be left
    // behind or the input truncated.
    EXPECT_FALSE(std::filesystem::exists("out.mp3"));
    EXPECT_EQ(std::filesystem::file_size(rawNamed), std::filesystem::file_size(file)) << "the input was overwritten";
}

// An output that cannot be created is named in its line as every other
// path is: control characters cannot drive the terminal.
// A number too large for the player is out of range, not malformed.
TEST(PlayerCommandLine, SecondsOutOfRangeAreCalledSo) {
    // This is 2 to the power of 32, which would wrap to 0 in 32 bits and play from the start. The
    // limit named in the message is 2 to the power of 31, less one.
    const PlayerRun run = runPlayer({"play", streams().mono.path, "--from", "4294967296"});
    EXPECT_EQ(run.exitCode, 2);
    ASSERT_FALSE(run.errLines().empty());
    EXPECT_EQ(run.errLines()[0], "kestrel-player play: --from 4294967296 is out of range: at most 2147483647 seconds");
}

TEST(PlayerCommandLine, AnUncreatableOutputIsNamedSafely) {
    // The name contains the escape sequence that clears a terminal. In the message the ESC byte
    // alone becomes '?', and the harmless "[2J" stays readable.
    const PlayerRun run = runPlayer({"play", streams().mono.path, "-o", "/no such dir/\033[2Jx.wav"});
    EXPECT_EQ(run.exitCode, 1);
    ASSERT_EQ(run.errLines().size(), 1u) << run.err;
    EXPECT_EQ(run.errLines()[0].rfind("kestrel-player: cannot create /no such dir/?[2Jx.wav: ", 0), 0u)
        << run.errLines()[0];
}

TEST(PlayerCommandLine, HelpForTheProgramAndEachCommand) {
    const std::vector<std::vector<std::string>> asks = {
        {"--help"}, {"play", "--help"}, {"info", "--help"}, {"verify", "--help"}, {"about", "--help"}};
    for (const auto& args : asks) {
        const PlayerRun run = runPlayer(args);
        EXPECT_EQ(run.exitCode, 0) << args[0];
        // Help that was asked for goes to standard output with exit 0, unlike the hint in a usage
        // error.
        EXPECT_EQ(run.out.rfind("usage: kestrel-player", 0), 0u) << run.out;
        EXPECT_EQ(run.err, "");
    }
}

// A player whose library directory holds no plug-in: one line that names
// the library, its version and where it was looked for.
TEST(PlayerCommandLine, WithoutThePluginSaysWhatItLookedForAndWhere) {
    kt::TempDir scratch;
    std::filesystem::create_directory(scratch.path("bin"));
    const std::string copy = scratch.path("bin/kestrel-player");
    // The player looks for its libraries relative to its own location, so a copy beside no libs
    // directory finds none.
    std::filesystem::copy_file(KESTREL_PLAYER, copy);
    for (const char* command : {"--version", "about"}) {
        const PlayerRun run = runPlayerAt(copy, {command});
        EXPECT_EQ(run.exitCode, 1) << command;
        EXPECT_EQ(run.out, "") << command;
        const auto lines = run.errLines();
        ASSERT_FALSE(lines.empty()) << command;
        // The path is expected as the player builds it, with "bin/.." left in. Only the start of
        // the line is compared, so a cause may follow.
        const std::string expected = "kestrel-player: cannot open the kestrel plug-in (version 4) from " +
                                     scratch.path("bin/../libs");
        EXPECT_EQ(lines[0].substr(0, expected.size()), expected) << command;
    }
}

TEST(PlayerCommandLine, AboutDrawsTheCentredBoldPanel) {
    // The output is captured and not a terminal, so escapes have to be asked for.
    const PlayerRun run = runPlayer({"about", "--ansi"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.rfind("Group.mui\n|-- Rectangle.mui\n|-- Text.mui ", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("`-- Rectangle.mui\n"), std::string::npos) << run.out;
    // The text's line: bold "FLAC", centred between the panel's borders.
    const size_t bold = run.out.find("\033[1mFLAC\033[0m");
    ASSERT_NE(bold, std::string::npos) << run.out;
    // Steps over the newline and the left border, to the first character inside the panel.
    const size_t start = run.out.rfind("\n|", bold) + 2;
    const size_t end = run.out.find("|\n", bold);
    const std::string inside = run.out.substr(start, end - start);
    const size_t left = inside.find_first_not_of(' ');
    // Counts the trailing blanks. The escapes around "FLAC" are not blanks, so they do not disturb
    // either margin.
    const size_t right = inside.size() - 1 - inside.find_last_not_of(' ');
    // The margins are unsigned, so the smaller is taken from the larger. They may differ by one: 5
    // characters in a width of 10 leave 2 and 3.
    EXPECT_LE(left > right ? left - right : right - left, 1u) << "[" << inside << "]";
    EXPECT_GT(left, 1u);
    // Without --ansi off a terminal: the same panel, no escapes.
    const PlayerRun plain = runPlayer({"about"});
    ASSERT_EQ(plain.exitCode, 0);
    EXPECT_EQ(plain.out.find('\033'), std::string::npos);
}

}  // namespace
}  // namespace player_test
