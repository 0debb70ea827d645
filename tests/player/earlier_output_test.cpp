// The player never harms a file it was not asked to write: under -f an
// earlier output is replaced only by a complete decode, whatever stands in
// the way (a symbolic link, a name too long for a replacement, a directory
// with no inode left or not writable, a FIFO), and --keep-partial keeps a
// failed decode beside it. Each case runs with a damaged stream and with
// one the plug-in refuses (3 channels), and the earlier file stays byte
// for byte as it was, with nothing left beside it.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "tests/player/constant_stream.h"
#include "tests/player/player_run.h"
#include "tests/support/temp_dir.h"

namespace player_test {
namespace {

const std::string kEarlier = "old output\n";

std::vector<std::string> namesIn(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void writeText(const std::string& path, const std::string& text) {
    fixtures::writeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

uint32_t little32(const std::string& s, size_t at) {
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
           uint32_t(uint8_t(s[at + 3])) << 24;
}

std::string referenceWav(const std::string& flac) { return littleEndian(fixtures::referencePcm(flac)); }

// The inputs that must not cost the earlier file anything: a stream cut
// after five frames, and one the plug-in refuses. Written in `directory`,
// readable by anyone.
struct Inputs {
    std::string cut, refused;
    explicit Inputs(const std::string& directory) : cut(directory + "/cut.flac"), refused(directory + "/three.flac") {
        std::filesystem::copy_file(streams().stereo.path, cut);
        fixtures::truncateFile(cut, streams().stereo.frames.at(5).offset);
        fixtures::FlacSpec spec = streams().mono.spec;
        spec.channels = 3;
        fixtures::writeFlac(refused, spec);
        ::chmod(cut.c_str(), 0644);
        ::chmod(refused.c_str(), 0644);
    }
    std::vector<std::string> both() const { return {cut, refused}; }
};

// A tmpfs mounted for one test, unmounted when it goes; mounting needs root.
class SmallFileSystem {
public:
    SmallFileSystem(const std::string& path, const std::string& options) : path_(path) {
        std::filesystem::create_directory(path);
        if (::geteuid() != 0) {
            why_ = "mounting a tmpfs needs root (CI runs as root)";
        } else if (::mount("tmpfs", path.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            why_ = "cannot mount a tmpfs here: " + std::string(std::strerror(errno));
        } else {
            mounted_ = true;
        }
    }
    ~SmallFileSystem() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }

private:
    std::string path_, why_;
    bool mounted_ = false;
};

// A symbolic link as the output: -f writes beside the link's target and
// keeps the link; a failed or refused decode leaves the target alone.
TEST(PlayerEarlierOutput, ASymbolicLinkStaysALinkAndItsTargetIsReplacedOnlyByAWholeDecode) {
    kt::TempDir scratch;
    const Inputs inputs(scratch.root());
    const std::string target = scratch.path("target.wav"), link = scratch.path("link.wav");
    writeText(target, kEarlier);
    ASSERT_EQ(::symlink("target.wav", link.c_str()), 0);
    const auto expectTheLinkIntact = [&] {
        EXPECT_TRUE(std::filesystem::is_symlink(link)) << "the link was replaced";
        EXPECT_EQ(std::filesystem::read_symlink(link), "target.wav");
    };
    const std::vector<std::string> names = namesIn(scratch.root());

    const PlayerRun unforced = runPlayer({"play", streams().mono.path, "-o", link});
    EXPECT_EQ(unforced.exitCode, 1);
    EXPECT_EQ(unforced.err, "kestrel-player: " + link + " exists; use -f or --force to overwrite it\n");
    for (const auto& input : inputs.both()) {
        SCOPED_TRACE(input);
        const PlayerRun run = runPlayer({"play", input, "-o", link, "-f"});
        EXPECT_EQ(run.exitCode, 1);
        ASSERT_EQ(run.errLines().size(), 1u) << run.err;
        if (input == inputs.cut) {
            EXPECT_NE(run.err.find("; " + link + " is left as it was"), std::string::npos) << run.err;
        }
        EXPECT_EQ(run.err.find("removed"), std::string::npos) << run.err;
        EXPECT_EQ(fileText(target), kEarlier);
        expectTheLinkIntact();
        EXPECT_EQ(namesIn(scratch.root()), names) << "a replacement was left behind";
    }

    const PlayerRun played = runPlayer({"play", streams().mono.path, "-o", link, "-f"});
    ASSERT_EQ(played.exitCode, 0) << played.err;
    expectTheLinkIntact();
    const std::string wav = fileText(target);
    ASSERT_GT(wav.size(), 44u);
    EXPECT_TRUE(wav.substr(44) == referenceWav(streams().mono.path));
    EXPECT_EQ(namesIn(scratch.root()), names);

    // A link whose target is missing: the target is created, the link kept.
    const std::string dangling = scratch.path("dangling.wav");
    ASSERT_EQ(::symlink("made.wav", dangling.c_str()), 0);
    const PlayerRun made = runPlayer({"play", streams().mono.path, "-o", dangling});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_TRUE(std::filesystem::is_symlink(dangling));
    EXPECT_TRUE(fileText(scratch.path("made.wav")).substr(44) == referenceWav(streams().mono.path));
}

// Where no replacement can be made beside the earlier file, -f refuses
// before decoding (nothing printed but the reason) and never writes in
// place: a name too long for the replacement's, a directory with no inode
// left, a directory another user cannot write although the file is
// writable, another user's file in a sticky directory. A decode that could succeed is refused the same way.
TEST(PlayerEarlierOutput, WithNoRoomForAReplacementForceRefusesBeforeDecoding) {
    kt::TempDir scratch;
    ASSERT_EQ(::chmod(scratch.root().c_str(), 0755), 0);
    const Inputs inputs(scratch.root());
    const std::string whole = scratch.path("whole.flac");
    std::filesystem::copy_file(streams().mono.path, whole);
    ::chmod(whole.c_str(), 0644);

    struct Case {
        const char* name;
        std::string directory;  // where the earlier file is
        std::string file;       // its name
        std::string asUser;     // a command that runs the player as another user
        std::string reason;     // strerror of the refused replacement
        std::string skip;       // why the case cannot run here
        mode_t directoryMode = 0755;  // the file is 666
        std::string line = "";        // the refusal, when not "no file can be made beside it"
    };
    std::vector<Case> cases;
    cases.push_back({"a name too long for the replacement's", scratch.path("long"), std::string(245, 'n') + ".wav",
                     "", "File name too long", ""});
    SmallFileSystem noInodes(scratch.path("inodes"), "size=4m,nr_inodes=2");  // the root and one file
    cases.push_back({"no inode left", scratch.path("inodes"), "taken.wav", "", "No space left on device",
                     noInodes.why()});
    // Root writes any directory: it runs the player as another user. A
    // user without root runs it as themselves, in a directory of their own.
    const bool root = ::geteuid() == 0;
    const bool setpriv = std::filesystem::exists("/usr/bin/setpriv");
    cases.push_back({"a directory the user cannot write", scratch.path("readonly"), "taken.wav",
                     root ? "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups " : "", "Permission denied",
                     root && !setpriv ? "setpriv is not installed" : "", 0555});
    // A sticky directory (as /tmp is): a file can be made beside another
    // user's file, but not renamed over it.
    const std::string sticky = scratch.path("sticky");
    cases.push_back({"another user's file in a sticky directory", sticky, "taken.wav",
                     "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups ", "",
                     !root ? "another user's file needs root" : !setpriv ? "setpriv is not installed" : "", 01777,
                     "cannot replace " + sticky + "/taken.wav: only its owner may replace it in " + sticky +
                         ", a sticky directory; it is left as it was"});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.skip.empty()) {
            std::printf("[  SKIPPED ] %s: %s\n", c.name, c.skip.c_str());
            continue;
        }
        std::filesystem::create_directories(c.directory);
        const std::string earlier = c.directory + "/" + c.file;
        writeText(earlier, kEarlier);
        ASSERT_EQ(::chmod(earlier.c_str(), 0666), 0);
        ASSERT_EQ(::chmod(c.directory.c_str(), c.directoryMode), 0);
        const std::vector<std::string> names = namesIn(c.directory);
        for (const auto& input : {inputs.cut, inputs.refused, whole}) {
            SCOPED_TRACE(input);
            const PlayerRun run = runPlayerShell(c.asUser + "PLAYER play " + input + " -f -o " + earlier);
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_EQ(run.out, "") << "the stream was opened before the output was refused";
            const std::string line = !c.line.empty() ? c.line
                                                     : "cannot replace " + earlier + ": no file can be made beside it in " +
                                                           c.directory + " (" + c.reason + "); it is left as it was";
            EXPECT_EQ(run.err, "kestrel-player: " + line + "\n");
            EXPECT_EQ(fileText(earlier), kEarlier);
            EXPECT_EQ(namesIn(c.directory), names);
        }
        ::chmod(c.directory.c_str(), 0755);
    }
}

// A FIFO given as output is written directly, with or without -f, and is
// never removed, whatever becomes of the decode.
TEST(PlayerEarlierOutput, AFifoAsOutputIsWrittenAndNeverRemoved) {
    kt::TempDir scratch;
    const Inputs inputs(scratch.root());
    const std::string fifo = scratch.path("out.wav"), captured = scratch.path("captured");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto playInto = [&](const std::string& input, const std::string& options) {
        return runPlayerShell("cat " + fifo + " >" + captured + " & PLAYER play " + input + " -o " + fifo + " " +
                              options + "; status=$?; wait; exit $status");
    };
    for (const std::string options : {"", "-f", "-f --keep-partial"}) {
        SCOPED_TRACE(options);
        const PlayerRun cut = playInto(inputs.cut, options);
        EXPECT_EQ(cut.exitCode, 1);
        ASSERT_EQ(cut.errLines().size(), 1u) << cut.err;
        EXPECT_EQ(cut.err.find("removed"), std::string::npos) << cut.err;
        EXPECT_EQ(cut.err.find("kept"), std::string::npos) << cut.err;
        EXPECT_TRUE(std::filesystem::is_fifo(fifo)) << "the FIFO was removed or replaced";
        EXPECT_GT(fileText(captured).size(), 44u) << "the partial decode did not reach the reader";

        const PlayerRun played = playInto(streams().mono.path, options);
        ASSERT_EQ(played.exitCode, 0) << played.err;
        EXPECT_TRUE(std::filesystem::is_fifo(fifo));
        const std::string wav = fileText(captured);
        ASSERT_GT(wav.size(), 44u);
        EXPECT_TRUE(wav.substr(44) == referenceWav(streams().mono.path));
        EXPECT_EQ(little32(wav, 40), wav.size() - 44);
    }
}

// A link to /dev/stdout names the pipe standard output is, which only the
// kernel can follow (its link text is no path): the PCM goes down it, with
// or without -f, and the link stays.
TEST(PlayerEarlierOutput, ALinkToStandardOutputWritesThePipe) {
    kt::TempDir scratch;
    const std::string link = scratch.path("out.wav");
    ASSERT_EQ(::symlink("/dev/stdout", link.c_str()), 0);
    for (const std::string force : {"", "-f"}) {
        SCOPED_TRACE(force);
        std::vector<std::string> args = {"play", streams().mono.path, "-s", "-o", link};
        if (!force.empty()) args.push_back(force);
        const PlayerRun run = runPlayer(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        ASSERT_GT(run.out.size(), 44u);
        EXPECT_TRUE(run.out.substr(44) == referenceWav(streams().mono.path));
        EXPECT_EQ(little32(run.out, 40), run.out.size() - 44);
        EXPECT_TRUE(std::filesystem::is_symlink(link));
    }
}

// -f --keep-partial: a failed decode leaves the earlier file as it was and
// keeps the partial beside it, under the name the line gives, holding
// what its header states.
TEST(PlayerEarlierOutput, ForceWithKeepPartialKeepsThePartialBesideTheEarlierFile) {
    kt::TempDir scratch;
    const Inputs inputs(scratch.root());
    const std::string earlier = scratch.path("taken.wav");
    writeText(earlier, kEarlier);
    const PlayerRun run = runPlayer({"play", inputs.cut, "-f", "--keep-partial", "-o", earlier});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(fileText(earlier), kEarlier);
    ASSERT_EQ(run.errLines().size(), 1u) << run.err;
    const std::string line = run.errLines()[0];
    const std::string marker = "; kept the partial output ";
    const size_t at = line.find(marker);
    ASSERT_NE(at, std::string::npos) << line;
    const size_t nameEnd = line.find(" (", at);
    ASSERT_NE(nameEnd, std::string::npos) << line;
    const std::string kept = line.substr(at + marker.size(), nameEnd - at - marker.size());
    EXPECT_NE(kept, earlier);
    EXPECT_EQ(std::filesystem::path(kept).parent_path(), scratch.root()) << "kept elsewhere: " << kept;
    EXPECT_EQ(std::filesystem::path(kept).extension(), ".wav");
    EXPECT_NE(line.find(" frames, "), std::string::npos) << line;
    EXPECT_EQ(line.substr(line.size() - (earlier.size() + 20)), "; " + earlier + " is left as it was") << line;
    const uint64_t frames = std::stoull(line.substr(nameEnd + 2));
    const std::string wav = fileText(kept);
    EXPECT_EQ(wav.size(), 44 + frames * 4);
    EXPECT_EQ(little32(wav, 40), frames * 4);
    EXPECT_EQ(little32(wav, 4), wav.size() - 8);
    EXPECT_TRUE(wav.substr(44) == referenceWav(streams().stereo.path).substr(0, frames * 4));
    std::vector<std::string> expected = {"cut.flac", "taken.wav", "three.flac",
                                         std::filesystem::path(kept).filename().string()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(scratch.root()), expected);
}

// A replaced file keeps its owner, group and permissions (the owner only
// where the player may set it: as root).
TEST(PlayerEarlierOutput, AReplacedFileKeepsItsOwnerAndPermissions) {
    kt::TempDir scratch;
    const std::string earlier = scratch.path("taken.wav");
    writeText(earlier, kEarlier);
    ASSERT_EQ(::chmod(earlier.c_str(), 0640), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(earlier.c_str(), 65534, 65534), 0);
    }
    struct stat before;
    ASSERT_EQ(::stat(earlier.c_str(), &before), 0);
    const PlayerRun run = runPlayer({"play", streams().mono.path, "-f", "-o", earlier});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    struct stat after;
    ASSERT_EQ(::stat(earlier.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "written in place";
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    if (!root) std::printf("[  SKIPPED ] the owner of another user: setting it needs root\n");
}

// An output that is a file the run plays is refused, naming both, and the
// file stays as it was: through a link, as the output of another input of
// the run, and as standard output redirected to it (appending or in place).
TEST(PlayerEarlierOutput, TheRefusalToOverwriteTheInputNamesIt) {
    kt::TempDir scratch;
    const std::string input = scratch.path("song.flac"), output = scratch.path("song.wav");
    const std::string other = scratch.path("other.flac"), outDir = scratch.path("out");
    std::filesystem::copy_file(streams().mono.path, input);
    std::filesystem::copy_file(streams().mono.path, other);
    std::filesystem::create_directory(outDir);
    ASSERT_EQ(::symlink("song.flac", output.c_str()), 0);
    ASSERT_EQ(::symlink("../song.flac", (outDir + "/other.wav").c_str()), 0);
    const struct {
        std::string command, line;
    } cases[] = {
        {"PLAYER play " + input + " -f -o " + output,
         "the output " + output + " would overwrite the file being played, " + input},
        {"PLAYER play " + other + " " + input + " -f --output-dir " + outDir,
         "the output " + outDir + "/other.wav would overwrite the file being played, " + input},
        {"PLAYER play " + input + " -o - >>" + input, "standard output would overwrite the file being played, " + input},
        {"PLAYER play " + input + " -o - --format wav 1<>" + input,
         "standard output would overwrite the file being played, " + input},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const PlayerRun run = runPlayerShell(c.command);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.errLines().at(0), "kestrel-player play: " + c.line);
        EXPECT_TRUE(fileText(input) == fileText(streams().mono.path)) << "the played file was written";
    }
}

uint32_t big32(const std::string& s, size_t at) {
    return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 | uint32_t(uint8_t(s[at + 2])) << 8 |
           uint32_t(uint8_t(s[at + 3]));
}

// A full disk: the partial output is removed, or kept holding exactly the
// whole frames its header and the line state (an AIFF's 54-byte header
// leaves half a frame at the end of a full page); an earlier file
// replaced under -f stays as it was.
TEST(PlayerEarlierOutput, AFullDiskKeepsOnlyWhatItsHeaderStates) {
    kt::TempDir scratch;
    const std::string input = scratch.path("long.flac");
    ASSERT_TRUE(writeConstantStream(input, 5 * 60 * kConstantRate / kConstantBlock));
    const std::string disk = scratch.path("disk");
    SmallFileSystem small(disk, "size=200k");
    if (!small.mounted()) GTEST_SKIP() << small.why();
    for (const std::string ending : {".wav", ".aiff"}) {
        const std::string earlier = disk + "/taken" + ending;
        writeText(earlier, kEarlier);
        for (const bool keep : {false, true}) {
            for (const bool force : {false, true}) {
                SCOPED_TRACE(ending + (keep ? " --keep-partial" : "") + (force ? " -f" : ""));
                const std::string out = force ? earlier : disk + "/new" + ending;
                std::vector<std::string> args = {"play", input, "-o", out};
                if (keep) args.push_back("--keep-partial");
                if (force) args.push_back("-f");
                const PlayerRun run = runPlayer(args);
                EXPECT_EQ(run.exitCode, 1);
                EXPECT_EQ(run.out.find("wrote"), std::string::npos) << run.out;
                ASSERT_EQ(run.errLines().size(), 1u) << run.err;
                const std::string line = run.errLines()[0];
                EXPECT_EQ(line.rfind("kestrel-player: cannot write " + out + ": No space left on device", 0), 0u)
                    << line;
                if (force) {
                    EXPECT_EQ(fileText(earlier), kEarlier);
                }
                const std::string marker = "; kept the partial output ";
                const size_t at = line.find(marker);
                if (!keep) {
                    EXPECT_EQ(at, std::string::npos) << line;
                    EXPECT_EQ(namesIn(disk), std::vector<std::string>{"taken" + ending});
                    continue;
                }
                ASSERT_NE(at, std::string::npos) << line;
                const size_t nameEnd = line.find(" (", at);
                ASSERT_NE(nameEnd, std::string::npos) << line;
                const std::string kept = line.substr(at + marker.size(), nameEnd - at - marker.size());
                const uint64_t frames = std::stoull(line.substr(nameEnd + 2));
                EXPECT_GT(frames, 0u);
                const std::string file = fileText(kept);
                if (ending == ".wav") {
                    EXPECT_EQ(file.size(), 44 + frames * 4) << "the file holds other than the frames the line states";
                    EXPECT_EQ(little32(file, 40), frames * 4);
                    EXPECT_EQ(little32(file, 4), file.size() - 8);
                } else {
                    EXPECT_EQ(file.size(), 54 + frames * 4) << "the file holds other than the frames the line states";
                    EXPECT_EQ(big32(file, 22), frames);
                    EXPECT_EQ(big32(file, 42), 8 + frames * 4);
                    EXPECT_EQ(big32(file, 4), file.size() - 8);
                }
                std::filesystem::remove(kept);
            }
        }
        std::filesystem::remove(earlier);
    }
}

}  // namespace
}  // namespace player_test
