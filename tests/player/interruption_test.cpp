// An interrupted run leaves nothing behind: SIGINT while standard input is
// being copied and while a stream is being decoded removes the copy and
// the partial output, says so in one line and exits 128 + the signal.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "tests/player/constant_stream.h"
#include "tests/player/player_run.h"
#include "tests/support/temp_dir.h"

namespace player_test {
namespace {

bool isEmptyDirectory(const std::string& path) { return std::filesystem::is_empty(path); }

// Whether anything in `directory` (at any depth) is a regular file.
bool holdsAFile(const std::string& directory) {
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(directory, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->is_regular_file()) return true;
    return false;
}

// Both ends of a pipe, closed when they go.
struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() { EXPECT_EQ(::pipe(fds), 0); }
    ~Pipe() {
        closeWrite();
        if (fds[0] >= 0) ::close(fds[0]);
    }
    void closeWrite() {
        if (fds[1] >= 0) ::close(fds[1]);
        fds[1] = -1;
    }
};

// SIGINT once the copy of the stream `name` has begun in `tmp`: one line,
// 130, and the copy gone.
void expectCopyInterrupted(BackgroundPlayer& player, const std::string& tmp, const std::string& name) {
    ASSERT_TRUE(waitUntil([&] { return holdsAFile(tmp); }, 120)) << "the copy never started";
    player.signal(SIGINT);
    const PlayerRun run = player.wait();
    EXPECT_EQ(run.exitCode, 130) << run.err;
    ASSERT_EQ(run.errLines().size(), 1u) << run.err;
    EXPECT_EQ(run.errLines()[0], "kestrel-player: " + name + ": interrupted by SIGINT");
    EXPECT_TRUE(isEmptyDirectory(tmp)) << "the copy of " << name << " was left behind";
}

TEST(PlayerInterruption, DuringTheCopyOfStandardInput) {
    kt::TempDir scratch;
    const std::string tmp = scratch.path("tmp");
    std::filesystem::create_directory(tmp);
    const std::vector<uint8_t> stream = fixtures::readFile(streams().stereo.path);
    for (const std::string command : {"play", "verify", "info"}) {
        SCOPED_TRACE(command);
        Pipe input;
        // The start of a stream, and the pipe held open: the copy waits for more.
        ASSERT_EQ(::write(input.fds[1], stream.data(), 4096), 4096);
        BackgroundPlayer player({command, "-"}, input.fds[0], tmp, scratch.root());
        expectCopyInterrupted(player, tmp, "-");
    }
}

// A FIFO that no writer has opened yet: the player waits for one, and an
// interruption ends the wait like any other.
TEST(PlayerInterruption, WhileAFifoWaitsForItsWriter) {
    kt::TempDir scratch;
    const std::string tmp = scratch.path("tmp");
    std::filesystem::create_directory(tmp);
    const std::string fifo = scratch.path("song");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    BackgroundPlayer player({"play", fifo}, -1, tmp, scratch.root());
    expectCopyInterrupted(player, tmp, fifo);
}

// A FIFO given as output waits for its reader: an interruption then says
// so in one line, and the FIFO stays.
TEST(PlayerInterruption, WhileAFifoOutputWaitsForItsReader) {
    kt::TempDir scratch;
    const std::string tmp = scratch.path("tmp");
    std::filesystem::create_directory(tmp);
    const std::string fifo = scratch.path("out.wav");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string force : {"", "-f"}) {
        SCOPED_TRACE(force);
        std::vector<std::string> args = {"play", streams().mono.path, "-o", fifo};
        if (!force.empty()) args.push_back(force);
        BackgroundPlayer player(args, -1, tmp, scratch.root());
        ASSERT_TRUE(waitUntil([&] { return player.waitsForAFifo(); }, 120)) << "the player never waited for a reader";
        player.signal(SIGINT);
        const PlayerRun run = player.wait();
        EXPECT_EQ(run.exitCode, 130) << run.err;
        EXPECT_EQ(run.err, "kestrel-player: " + streams().mono.path + ": interrupted by SIGINT\n");
        EXPECT_TRUE(std::filesystem::is_fifo(fifo));
        EXPECT_TRUE(isEmptyDirectory(tmp));
    }
}

// The decode of a 5-minute stream to a WAV file, interrupted once the
// output has begun to fill: the copy and the partial output go, unless
// --keep-partial keeps the output, with a header that states what it holds.
TEST(PlayerInterruption, DuringTheDecode) {
    kt::TempDir scratch;
    const std::string tmp = scratch.path("tmp");
    std::filesystem::create_directory(tmp);
    const std::string input = scratch.path("long.flac");
    ASSERT_TRUE(writeConstantStream(input, 5 * 60 * kConstantRate / kConstantBlock));
    const std::string out = scratch.path("long.wav");
    // The output (or, under -f, its replacement beside it) has begun to fill.
    const auto outputBegun = [&] {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(scratch.root(), error))
            if (entry.is_regular_file(error) && entry.file_size(error) > 65536) return true;
        return false;
    };
    const std::string earlier = "the earlier output\n";
    struct Case {
        int signal;
        int exitCode;
        const char* name;
        bool keep;
        bool force;  // over an earlier output, which stays as it was
    };
    for (const Case c : {Case{SIGINT, 130, "SIGINT", false, false}, Case{SIGTERM, 143, "SIGTERM", true, false},
                         Case{SIGHUP, 129, "SIGHUP", false, false}, Case{SIGINT, 130, "SIGINT", false, true}}) {
        SCOPED_TRACE(std::string(c.name) + (c.force ? " -f" : ""));
        std::vector<std::string> args = {"play", "-", "-o", out};
        if (c.keep) args.push_back("--keep-partial");
        if (c.force) {
            args.push_back("-f");
            fixtures::writeFile(out, std::vector<uint8_t>(earlier.begin(), earlier.end()));
        }
        const int fd = ::open(input.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        BackgroundPlayer player(args, fd, tmp, scratch.root());
        ::close(fd);
        ASSERT_TRUE(waitUntil(outputBegun, 120)) << "the decode never began";
        player.signal(c.signal);
        const PlayerRun run = player.wait();
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_TRUE(isEmptyDirectory(tmp)) << "the copy of standard input was left behind";
        EXPECT_EQ(run.out.find("wrote"), std::string::npos) << run.out;
        ASSERT_EQ(run.errLines().size(), 1u) << run.err;
        const std::string line = run.errLines()[0];
        EXPECT_EQ(line.rfind(std::string("kestrel-player: -: interrupted by ") + c.name, 0), 0u) << line;
        if (c.force) {
            EXPECT_EQ(line.substr(line.find(';')), "; " + out + " is left as it was");
            EXPECT_EQ(fileText(out), earlier);
            std::vector<std::string> names;
            for (const auto& entry : std::filesystem::directory_iterator(scratch.root()))
                names.push_back(entry.path().filename().string());
            std::sort(names.begin(), names.end());
            EXPECT_EQ(names, (std::vector<std::string>{"background.err", "background.out", "long.flac", "long.wav", "tmp"}))
                << "the replacement was left behind";
            std::filesystem::remove(out);
            continue;
        }
        if (!c.keep) {
            EXPECT_NE(line.find("; removed the partial output " + out), std::string::npos) << line;
            EXPECT_FALSE(std::filesystem::exists(out));
            continue;
        }
        EXPECT_NE(line.find("; kept the partial output " + out), std::string::npos) << line;
        const std::string wav = fileText(out);
        ASSERT_GT(wav.size(), 44u);
        const auto little32 = [&](size_t at) {
            return uint32_t(uint8_t(wav[at])) | uint32_t(uint8_t(wav[at + 1])) << 8 |
                   uint32_t(uint8_t(wav[at + 2])) << 16 | uint32_t(uint8_t(wav[at + 3])) << 24;
        };
        EXPECT_EQ(little32(40), wav.size() - 44) << "the header does not state what the file holds";
        EXPECT_EQ(little32(4), wav.size() - 8);
        std::filesystem::remove(out);
    }
}

// Started with SIGHUP and SIGINT ignored (nohup, a background job), the
// player keeps them ignored: signalled while it waits to write its output
// to a FIFO that is not being read, it carries on and delivers it all.
TEST(PlayerInterruption, SignalsIgnoredAtTheStartStayIgnored) {
    kt::TempDir scratch;
    const std::string tmp = scratch.path("tmp");
    std::filesystem::create_directory(tmp);
    const std::string input = scratch.path("long.flac");
    const uint64_t frames = 60 * kConstantRate / kConstantBlock;
    ASSERT_TRUE(writeConstantStream(input, frames));
    const std::string fifo = scratch.path("out.raw");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const int capacity = ::fcntl(reader, F_GETPIPE_SZ);
    BackgroundPlayer player({"play", input, "-s", "-o", fifo}, -1, tmp, scratch.root(), {SIGHUP, SIGINT});
    const bool full = waitUntil(
        [&] {
            int queued = 0;
            return ::ioctl(reader, FIONREAD, &queued) == 0 && queued >= capacity;
        },
        120);
    EXPECT_TRUE(full) << "the player never filled the FIFO";
    player.signal(SIGHUP);
    player.signal(SIGINT);
    ::usleep(200 * 1000);  // time for a handler, had one been installed, to end the write
    ASSERT_EQ(::fcntl(reader, F_SETFL, 0), 0);
    uint64_t received = 0;
    std::vector<char> buffer(1 << 16);
    for (ssize_t got; (got = ::read(reader, buffer.data(), buffer.size())) > 0;) received += uint64_t(got);
    ::close(reader);
    const PlayerRun run = player.wait();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(received, frames * kConstantBlock * 4);
}

// verify interrupted while it decodes gives no verdict (the decode it cut
// short is not a SHORT stream), one line, and 130.
TEST(PlayerInterruption, VerifyDuringItsDecode) {
    kt::TempDir scratch;
    const std::string tmp = scratch.path("tmp");
    std::filesystem::create_directory(tmp);
    const std::string input = scratch.path("long.flac");
    ASSERT_TRUE(writeConstantStream(input, 2 * 3600 * kConstantRate / kConstantBlock));
    const uint64_t size = std::filesystem::file_size(input);
    const int fd = ::open(input.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    BackgroundPlayer player({"verify", "-"}, fd, tmp, scratch.root());
    ::close(fd);
    // Once the copy of standard input is whole, the decode follows.
    const auto copied = [&] {
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(tmp, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
            if (it->is_regular_file(error) && it->file_size(error) == size) return true;
        return false;
    };
    ASSERT_TRUE(waitUntil(copied, 120)) << "the copy was never made";
    ::usleep(50 * 1000);
    player.signal(SIGINT);
    const PlayerRun run = player.wait();
    EXPECT_EQ(run.exitCode, 130) << run.err;
    EXPECT_EQ(run.out, "") << "a verdict for a decode cut short";
    EXPECT_EQ(run.err, "kestrel-player: -: interrupted by SIGINT\n");
    EXPECT_TRUE(isEmptyDirectory(tmp));
}

}  // namespace
}  // namespace player_test
