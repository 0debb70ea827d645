// Where the player's output goes: standard output that cannot be written,
// a reader that stops early, existing files, several inputs, standard
// input, the forms of an argument, names in the system's character set,
// and the versions.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <filesystem>

#include "sim/system.h"
#include "tests/player/player_run.h"
#include "tests/support/temp_dir.h"

namespace player_test {
namespace {

// The player's own lines on standard error (with -o - the hook's messages
// go there too).
std::vector<std::string> playerLines(const PlayerRun& run) {
    std::vector<std::string> lines;
    for (const auto& line : run.errLines())
        if (line.rfind("kestrel-player", 0) == 0) lines.push_back(line);
    return lines;
}

std::string referenceOf(const fixtures::FlacFile& file) {
    const auto pcm = fixtures::referencePcm(file.path);
    return std::string(pcm.begin(), pcm.end());
}

// Every command: output lost to a full device or a closed descriptor is
// a failure with one line, never a success.
TEST(PlayerOutput, StandardOutputThatCannotBeWrittenFailsEveryCommand) {
    const std::string file = streams().stereo.path;
    const std::vector<std::string> commands = {
        "info " + file, "info --json " + file, "verify " + file, "about", "play " + file, "play " + file + " -o -",
        "--version",    "--help",
    };
    for (const char* redirection : {">/dev/full", ">&-"}) {
        for (const auto& command : commands) {
            const PlayerRun run = runPlayerShell("PLAYER " + command + " " + redirection);
            EXPECT_EQ(run.exitCode, 1) << command << " " << redirection << ": " << run.err;
            ASSERT_EQ(playerLines(run).size(), 1u) << command << " " << redirection << ": " << run.err;
            EXPECT_EQ(playerLines(run)[0].rfind("kestrel-player: cannot write standard output: ", 0), 0u)
                << command << " " << redirection << ": " << run.err;
        }
    }
}

// A reader that stops early ends the player quietly: nothing on standard error.
TEST(PlayerOutput, AClosedPipeEndsQuietly) {
    const std::string file = streams().stereo.path;
    for (const std::string& command : {"play " + file + " -o -", "play " + file, "info " + file, "verify " + file,
                                      std::string("about")}) {
        const PlayerRun run = runPlayerShell("PLAYER " + command + " | head -c 1 >/dev/null");
        EXPECT_TRUE(playerLines(run).empty()) << command << ": " << run.err;
    }
    // And takes its copy of standard input away.
    kt::TempDir scratch;
    const PlayerRun spooled =
        runPlayerShell("TMPDIR=" + scratch.root() + " PLAYER play - -o - <" + file + " | head -c 1 >/dev/null");
    EXPECT_TRUE(playerLines(spooled).empty()) << spooled.err;
    EXPECT_TRUE(std::filesystem::is_empty(scratch.root())) << "the copy of standard input was left behind";
}

TEST(PlayerOutput, AnExistingOutputIsOverwrittenOnlyWhenForced) {
    kt::TempDir scratch;
    const std::string out = scratch.path("taken.wav");
    fixtures::writeFile(out, {'k', 'e', 'e', 'p'});
    const PlayerRun refused = runPlayer({"play", streams().mono.path, "-o", out});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.out, "") << "tags were printed before the output was checked";
    ASSERT_EQ(refused.errLines().size(), 1u) << refused.err;
    EXPECT_EQ(refused.errLines()[0], "kestrel-player: " + out + " exists; use -f or --force to overwrite it");
    EXPECT_EQ(fileText(out), "keep");
    for (const char* force : {"-f", "--force"}) {
        const PlayerRun run = runPlayer({"play", streams().mono.path, force, "-o", out});
        ASSERT_EQ(run.exitCode, 0) << force << ": " << run.err;
        EXPECT_EQ(fileText(out).size(), 44 + referenceOf(streams().mono).size()) << force;
    }
}

// -f replaces an earlier file only with a decode that succeeds: a refused
// input or a damaged stream leaves it as it was, and nothing else is left
// beside it. A replaced file keeps its permissions.
TEST(PlayerOutput, AForcedOutputReplacesTheEarlierFileOnlyWhenTheDecodeSucceeds) {
    kt::TempDir scratch;
    const std::string out = scratch.path("taken.wav");
    fixtures::writeFile(out, {'k', 'e', 'e', 'p'});
    ASSERT_EQ(::chmod(out.c_str(), 0640), 0);
    const std::string notFlac = scratch.path("not.flac");
    fixtures::writeFile(notFlac, {'R', 'I', 'F', 'F', 0, 0, 0, 0});
    const std::string cut = scratch.path("cut.flac");
    std::filesystem::copy_file(streams().stereo.path, cut);
    fixtures::truncateFile(cut, streams().stereo.frames.at(5).offset);
    const auto onlyTheOutputIsThere = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(scratch.root()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names == std::vector<std::string>{"cut.flac", "not.flac", "taken.wav"};
    };

    const PlayerRun refused = runPlayer({"play", notFlac, "-f", "-o", out});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(fileText(out), "keep");
    EXPECT_TRUE(onlyTheOutputIsThere());

    const PlayerRun damaged = runPlayer({"play", cut, "-f", "-o", out});
    EXPECT_EQ(damaged.exitCode, 1);
    ASSERT_EQ(damaged.errLines().size(), 1u) << damaged.err;
    EXPECT_NE(damaged.err.find("the stream ends early: "), std::string::npos) << damaged.err;
    EXPECT_NE(damaged.err.find("; " + out + " is left as it was"), std::string::npos)
        << damaged.err;
    EXPECT_EQ(fileText(out), "keep");
    EXPECT_TRUE(onlyTheOutputIsThere());

    const PlayerRun played = runPlayer({"play", streams().mono.path, "-f", "-o", out});
    ASSERT_EQ(played.exitCode, 0) << played.err;
    const std::string wav = fileText(out);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.size(), 44 + referenceOf(streams().mono).size());
    struct stat status;
    ASSERT_EQ(::stat(out.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    EXPECT_TRUE(onlyTheOutputIsThere());
}

// Several inputs: each to its own file, named after the input, in the
// directory given or beside the input.
TEST(PlayerOutput, SeveralFilesEachGoToTheirOwnFile) {
    kt::TempDir scratch;
    const std::string dir = scratch.root();
    const std::string stereo = dir + "/stereo.flac", mono = dir + "/mono.flac";
    std::filesystem::copy_file(streams().stereo.path, stereo);
    std::filesystem::copy_file(streams().mono.path, mono);
    std::filesystem::create_directory(dir + "/out");

    const PlayerRun raw = runPlayer({"play", stereo, mono, "--format", "raw"});
    ASSERT_EQ(raw.exitCode, 0) << raw.err;
    EXPECT_TRUE(fileText(dir + "/stereo.raw") == referenceOf(streams().stereo));
    EXPECT_TRUE(fileText(dir + "/mono.raw") == referenceOf(streams().mono));

    const PlayerRun wav = runPlayer({"play", stereo, mono, "--output-dir", dir + "/out"});
    ASSERT_EQ(wav.exitCode, 0) << wav.err;
    EXPECT_TRUE(fileText(dir + "/out/stereo.wav").substr(44) == littleEndian(fixtures::referencePcm(stereo)));
    EXPECT_TRUE(fileText(dir + "/out/mono.wav").substr(44) == littleEndian(fixtures::referencePcm(mono)));
    EXPECT_NE(wav.out.find("to " + dir + "/out/mono.wav\n"), std::string::npos) << wav.out;
}

TEST(PlayerOutput, MinusReadsTheStreamFromStandardInput) {
    const auto& file = streams().stereo;
    const PlayerRun play = runPlayer({"play", "-", "-o", "-"}, file.path);
    ASSERT_EQ(play.exitCode, 0) << play.err;
    EXPECT_TRUE(play.out == referenceOf(file));
    const PlayerRun verify = runPlayer({"verify", "-"}, file.path);
    EXPECT_EQ(verify.exitCode, 0) << verify.err;
    EXPECT_EQ(verify.out, "-: OK\n");
    const PlayerRun info = runPlayerShell("cat " + file.path + " | PLAYER info --json -");
    EXPECT_EQ(info.exitCode, 0) << info.err;
    EXPECT_EQ(info.out.rfind("{\"path\":\"-\",", 0), 0u) << info.out;
    EXPECT_NE(info.out.find("\"artist\":\"Bj\xC3\xB6rk M\xC3\xBCller\""), std::string::npos) << info.out;
}

// Every spelling of the same options gives the same decode.
TEST(PlayerOutput, ArgumentFormsAreEquivalent) {
    const auto& file = streams().stereo;
    const std::string expected = referenceOf(file).substr(size_t{8000} * 4);
    const std::vector<std::vector<std::string>> forms = {
        {"play", file.path, "--from", "1", "-o", "-"},
        {"play", "--from=1", file.path, "-o", "-"},
        {"play", file.path, "--output=-", "--from=1"},
        {"play", file.path, "--output", "-", "--from", "1"},
        {"play", "--from", "1", "-o", "-", "--", file.path},
    };
    for (const auto& args : forms) {
        const PlayerRun run = runPlayer(args);
        ASSERT_EQ(run.exitCode, 0) << args[1] << " " << args[2] << ": " << run.err;
        EXPECT_TRUE(run.out == expected) << args[1] << " " << args[2];
    }
}

// Names and comments are UTF-8 on the host and ISO-8859-1 on the system:
// a UTF-8 name titles its stream, a comment reads the same both ways, and
// a name the system cannot hold is refused.
TEST(PlayerOutput, Utf8NamesAndCommentsCrossIntoTheSystem) {
    kt::TempDir scratch;
    const std::string named = scratch.path("Gr\xC3\xBC\xC3\x9F" "e Caf\xC3\xA9.flac");
    std::filesystem::copy_file(streams().mono.path, named);
    {
        sim::System system;
        ASSERT_TRUE(system.dos().setComment(named, "\xE0 la carte"));
    }
    char stored[64] = {};
    const ssize_t size = ::getxattr(named.c_str(), "user.comment", stored, sizeof stored - 1);
    if (size >= 0) {
        EXPECT_EQ(std::string(stored, size), "\xC3\xA0 la carte");
    }

    const PlayerRun play = runPlayer({"play", named});
    ASSERT_EQ(play.exitCode, 0) << play.err;
    EXPECT_NE(play.out.find("title: Gr\xC3\xBC\xC3\x9F" "e Caf\xC3\xA9\n"), std::string::npos) << play.out;
    const PlayerRun info = runPlayer({"info", "--json", named});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("\"comment\":\"\xC3\xA0 la carte\""), std::string::npos) << info.out;

    const std::string foreign = scratch.path("\xE6\x97\xA5\xE6\x9C\xAC.flac");
    std::filesystem::copy_file(streams().mono.path, foreign);
    for (const char* command : {"play", "info", "verify"}) {
        const PlayerRun run = runPlayer({command, foreign});
        EXPECT_EQ(run.exitCode, 1) << command;
        ASSERT_EQ(run.errLines().size(), 1u) << command << ": " << run.err;
        EXPECT_EQ(run.errLines()[0], "kestrel-player: " + foreign +
                                         ": the name cannot be written in the system's character set (ISO-8859-1)");
    }
}

TEST(PlayerOutput, VersionNamesThePlayerAndTheLoadedPlugIn) {
    const PlayerRun run = runPlayer({"--version"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "kestrel-player 1.1\nplug-in: kestrel 4.1 (20.12.2008)\n");
}

}  // namespace
}  // namespace player_test

namespace player_test {
namespace {

// Two inputs of one run that map to one output: the second is refused with
// one line, and the first file's decode is what stays, with -f or without.
TEST(PlayerOutput, OneRunNeverOverwritesItsOwnOutput) {
    kt::TempDir scratch;
    const std::string dir = scratch.root();
    std::filesystem::create_directories(dir + "/a");
    std::filesystem::create_directories(dir + "/b");
    std::filesystem::copy_file(streams().stereo.path, dir + "/a/x.flac");
    std::filesystem::copy_file(streams().mono.path, dir + "/b/x.flac");
    const std::string out = dir + "/out/x.wav";
    for (const bool force : {false, true}) {
        SCOPED_TRACE(force ? "-f" : "without -f");
        std::filesystem::remove_all(dir + "/out");
        std::filesystem::create_directory(dir + "/out");
        std::vector<std::string> args = {"play", dir + "/a/x.flac", dir + "/b/x.flac", "--output-dir", dir + "/out"};
        if (force) {
            fixtures::writeFile(out, {'o', 'l', 'd'});  // from before the run: -f may overwrite it
            args.push_back("-f");
        }
        const PlayerRun run = runPlayer(args);
        EXPECT_EQ(run.exitCode, 1);
        ASSERT_EQ(run.errLines().size(), 1u) << run.err;
        EXPECT_EQ(run.errLines()[0].rfind("kestrel-player: " + dir + "/b/x.flac: " + out +
                                              " is already the output of " + dir + "/a/x.flac in this run",
                                          0),
                  0u)
            << run.errLines()[0];
        EXPECT_TRUE(fileText(out).substr(44) == littleEndian(fixtures::referencePcm(streams().stereo.path)))
            << "the first file's decode was overwritten";
    }
}

// A FIFO is read as standard input is: copied, then played, titled by its name.
TEST(PlayerOutput, AFifoIsReadLikeStandardInput) {
    kt::TempDir scratch;
    const std::string fifo = scratch.path("song");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const PlayerRun play = runPlayerShell("cat " + streams().mono.path + " >" + fifo + " & PLAYER play " + fifo + " -o -");
    ASSERT_EQ(play.exitCode, 0) << play.err;
    EXPECT_TRUE(play.out == referenceOf(streams().mono));
    EXPECT_NE(play.err.find("title: song\n"), std::string::npos) << play.err;
    const PlayerRun verify = runPlayerShell("cat " + streams().stereo.path + " >" + fifo + " & PLAYER verify " + fifo);
    EXPECT_EQ(verify.exitCode, 0) << verify.err;
    EXPECT_EQ(verify.out, fifo + ": OK\n");
    // No temporary copy is left: the player ran with a directory of its own.
    const std::string tmp = scratch.path("tmp");
    std::filesystem::create_directory(tmp);
    // Its output is named after the FIFO, beside it.
    const PlayerRun beside = runPlayerShell("cat " + streams().mono.path + " >" + fifo + " & TMPDIR=" + tmp +
                                            " PLAYER play " + fifo + " --format wav");
    ASSERT_EQ(beside.exitCode, 0) << beside.err;
    EXPECT_NE(beside.out.find("to " + fifo + ".wav\n"), std::string::npos) << beside.out;
    EXPECT_TRUE(fileText(fifo + ".wav").substr(44) == littleEndian(fixtures::referencePcm(streams().mono.path)));
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
    const PlayerRun text = runPlayerShell("echo hello >" + fifo + " & TMPDIR=" + tmp + " PLAYER info " + fifo);
    EXPECT_EQ(text.exitCode, 1);
    EXPECT_EQ(text.err, "kestrel-player: " + fifo + ": not a FLAC stream\n");
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
}

// A stream that cannot be FLAC is not copied whole: an endless one ends.
TEST(PlayerOutput, StandardInputIsJudgedByItsFirstBytes) {
    const PlayerRun run = runPlayerShell("yes | PLAYER info -");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "kestrel-player: -: not a FLAC stream\n");
}

// --format with -o - puts that container on standard output: the bytes the
// reference decoder writes to a pipe, for a stated length and for none
// (16-bit stereo, where the two write the same samples), and a WAV that
// Python's wave module reads back as the reference decode.
TEST(PlayerOutput, WavAndAiffOnStandardOutputAreWhatTheReferenceWrites) {
    kt::TempDir scratch;
    fixtures::FlacSpec spec = streams().stereo.spec;
    spec.stateTotalSamples = false;
    const auto unstated = fixtures::writeFlac(scratch.path("unstated.flac"), spec);
    for (const std::string& path : {streams().stereo.path, unstated.path}) {
        for (const std::string format : {"wav", "aiff"}) {
            SCOPED_TRACE(path + " " + format);
            const PlayerRun run = runPlayer({"play", path, "-s", "--format", format, "-o", "-"});
            ASSERT_EQ(run.exitCode, 0) << run.err;
            EXPECT_EQ(run.err, "");
            std::vector<std::string> flac = {fixtures::flacProgram(), "-d", "-c", "-s", path};
            if (format == "aiff") flac.insert(flac.begin() + 3, "--force-aiff-format");
            const auto reference = fixtures::runProgram(flac);
            ASSERT_EQ(reference.exitCode, 0) << reference.errors;
            EXPECT_EQ(run.out.size(), reference.output.size());
            EXPECT_TRUE(run.out == std::string(reference.output.begin(), reference.output.end()))
                << "standard output differs from the reference decoder's";
        }
    }

    const char* python = "/usr/bin/python3";
    if (!std::filesystem::exists(python)) GTEST_SKIP() << "python3 is not installed (scripts/setup installs it)";
    const std::string reader = scratch.path("read_wav.py");
    const std::string script =
        "import sys, wave\n"
        "w = wave.open(sys.stdin.buffer)\n"
        "sys.stderr.write('%d %d %d %d\\n' % (w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes()))\n"
        "sys.stdout.buffer.write(w.readframes(w.getnframes()))\n";
    fixtures::writeFile(reader, std::vector<uint8_t>(script.begin(), script.end()));
    const PlayerRun read = runPlayerShell("PLAYER play " + streams().mono.path + " --format wav -o - 2>/dev/null | " +
                                          python + " " + reader);
    ASSERT_EQ(read.exitCode, 0) << read.err;
    EXPECT_EQ(read.err, "2 2 8000 " + std::to_string(streams().mono.spec.frames) + "\n");
    EXPECT_TRUE(read.out == littleEndian(fixtures::referencePcm(streams().mono.path)));
}

// Standard output sent to a file, and a decode that fails: the header,
// written for the stated length, is corrected to the frames the file
// holds, as it is at the end of a decode that succeeds.
TEST(PlayerOutput, StandardOutputSentToAFileStatesWhatAFailedDecodeLeft) {
    kt::TempDir scratch;
    const std::string cut = scratch.path("cut.flac");
    std::filesystem::copy_file(streams().stereo.path, cut);
    fixtures::truncateFile(cut, streams().stereo.frames.at(5).offset);
    const auto number = [](const std::string& bytes, size_t at, bool big) {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value = value << 8 | uint8_t(bytes[at + (big ? i : 3 - i)]);
        return value;
    };
    const struct {
        std::string format;
        size_t header, framesAt;  // where the header states the frames (the WAV: as data bytes)
        bool big;
    } cases[] = {{"wav", 44, 40, false}, {"aiff", 54, 22, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const std::string file = scratch.path("out." + c.format);
        const PlayerRun run = runPlayerShell("PLAYER play " + cut + " -s --format " + c.format + " -o - >" + file);
        EXPECT_EQ(run.exitCode, 1);
        const std::string bytes = fileText(file);
        ASSERT_GT(bytes.size(), c.header);
        const uint64_t frames = (bytes.size() - c.header) / 4;
        EXPECT_GT(frames, 0u);
        EXPECT_LT(frames, streams().stereo.spec.frames);
        EXPECT_EQ(bytes.size(), c.header + frames * 4);
        EXPECT_EQ(number(bytes, c.framesAt, c.big), c.big ? frames : frames * 4) << "the header's frames";
        EXPECT_EQ(number(bytes, 4, c.big), bytes.size() - 8) << "the container's size";
    }
}

// Standard output that cannot take the PCM is refused before anything is
// decoded (no hook lines, no "wrote"); one that fails while written is a
// failure whose line is the only one, never a success: while decoding
// (the stereo stream) or at the final flush (the mono one, whose PCM fits
// in one buffer).
TEST(PlayerOutput, PcmForStandardOutputIsDecodedOnlyWhenItCanBeWritten) {
    struct Case {
        const char* redirection;
        const char* why;
        bool beforeDecoding;
    };
    for (const Case c : {Case{">&-", "it is closed", true}, Case{"1</dev/null", "it is open for reading only", true},
                         Case{">/dev/full", "No space left on device", false}}) {
        for (const auto& [file, format] : {std::pair{streams().stereo.path, "raw"}, std::pair{streams().mono.path, "wav"},
                                           std::pair{streams().mono.path, "raw"}}) {
            SCOPED_TRACE(std::string(c.redirection) + " " + file + " " + format);
            const PlayerRun run = runPlayerShell("PLAYER play " + file + " -o - --format " + format + " " + c.redirection);
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_EQ(run.err.find("wrote"), std::string::npos) << run.err;
            const std::string line = std::string("kestrel-player: cannot write standard output: ") + c.why;
            if (c.beforeDecoding) {
                EXPECT_EQ(run.err, line + "\n");
            } else {
                ASSERT_EQ(playerLines(run).size(), 1u) << run.err;
                EXPECT_EQ(playerLines(run)[0], line);
            }
        }
    }
}

// Standard input is read once, however often "-" is named, and the FLAC
// marker may arrive in pieces: a writer that sends "fL", waits until the
// player has it, then the rest, is read as one stream.
TEST(PlayerOutput, StandardInputIsReadOnceAndItsMarkerMayComeInPieces) {
    const auto& file = streams().stereo;
    const PlayerRun twice = runPlayer({"verify", "-", "-"}, file.path);
    EXPECT_EQ(twice.exitCode, 0) << twice.err;
    EXPECT_EQ(twice.out, "-: OK\n-: OK\n");

    kt::TempDir scratch;
    const std::string tmp = scratch.path("tmp");
    std::filesystem::create_directory(tmp);
    const std::string copyHoldsTheStart =
        "[ \"$(cat " + tmp + "/*/1/* 2>/dev/null)\" = fL ]";
    const PlayerRun pieces = runPlayerShell(
        "{ printf fL; i=0; until " + copyHoldsTheStart + " || [ $i -ge 3000 ]; do sleep 0.01; i=$((i+1)); done; "
        "tail -c +3 " + file.path + "; } | TMPDIR=" + tmp + " PLAYER verify -");
    EXPECT_EQ(pieces.exitCode, 0) << pieces.err;
    EXPECT_EQ(pieces.out, "-: OK\n");
}

}  // namespace
}  // namespace player_test
