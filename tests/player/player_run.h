// Runs kestrel-player as a user would, and the fixture files it plays.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/fixtures/fixtures.h"
#include "tests/fixtures/program_run.h"

namespace player_test {

struct PlayerRun {
    int exitCode = -1;
    std::string out;  // standard output, as bytes
    std::string err;  // standard error
    std::vector<std::string> errLines() const;
};

// The player with these arguments (under the emulator on ppc), standard
// input from `inputPath` or /dev/null.
PlayerRun runPlayer(const std::vector<std::string>& args, const std::string& inputPath = "");
// The same for a copy of the player at `program`.
PlayerRun runPlayerAt(const std::string& program, const std::vector<std::string>& args,
                      const std::string& inputPath = "");

// The player through /bin/sh: `shell` is a command line in which PLAYER
// stands for the player (with the emulator on ppc), e.g.
// "PLAYER info F >/dev/full". Arguments are not quoted: keep them plain.
PlayerRun runPlayerShell(const std::string& shell);

// The player started and left running, so that a test can signal it.
// Standard input is `inputFd` (or /dev/null when -1), TMPDIR is `tmpdir`,
// and standard output and error go to files in `scratch`. The signals in
// `ignored` it is started with ignored, as nohup starts a program; the
// others with their default actions. A player still running when the
// object goes is killed.
class BackgroundPlayer {
public:
    BackgroundPlayer(const std::vector<std::string>& args, int inputFd, const std::string& tmpdir,
                     const std::string& scratch, const std::vector<int>& ignored = {});
    ~BackgroundPlayer();
    BackgroundPlayer(const BackgroundPlayer&) = delete;
    BackgroundPlayer& operator=(const BackgroundPlayer&) = delete;
    void signal(int number) const;
    // Whether the player waits in the kernel for a FIFO's other end.
    bool waitsForAFifo() const;
    // Waits for the player to end (exitCode -1 when a signal ended it).
    PlayerRun wait();

private:
    int pid_ = -1;
    std::string outPath_, errPath_;
};

// Polls `ready` every millisecond for up to `seconds`; whether it came true.
bool waitUntil(const std::function<bool()>& ready, int seconds);

// The test streams, written once per test program.
struct Streams {
    fixtures::FlacFile stereo;  // 3 s at 8 kHz, tagged in UTF-8
    fixtures::FlacFile mono;    // 2 s at 8 kHz
};
const Streams& streams();

std::string fileText(const std::string& path);

// Swaps each 16-bit sample of big-endian PCM to little-endian.
std::string littleEndian(const std::vector<uint8_t>& bigEndianPcm);

}  // namespace player_test
