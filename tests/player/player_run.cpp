/*
 * Runs the player, under the emulator's command words where there are any, and hands back its exit
 * code and both output streams. Runs that can be waited for at once go through
 * fixtures::runProgram, directly or by way of /bin/sh. A BackgroundPlayer instead spawns the child
 * itself, with its output going to files that wait() reads after the child has ended, so a test
 * can signal or poll it meanwhile. The input streams are made once per process and shared.
 */
#include "tests/player/player_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/support/emulator.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace player_test {

namespace {

PlayerRun resultOf(const fixtures::ProgramResult& result) {
    PlayerRun run;
    run.exitCode = result.exitCode;
    run.out.assign(result.output.begin(), result.output.end());
    run.err = result.errors;
    return run;
}

}  // namespace

// An empty err gives no lines, and a final newline adds no empty one: "a\nb\n" gives two.
std::vector<std::string> PlayerRun::errLines() const {
    std::vector<std::string> lines;
    std::stringstream in(err);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

PlayerRun runPlayerAt(const std::string& program, const std::vector<std::string>& args,
                      const std::string& inputPath) {
    std::vector<std::string> argv = kt::emulatorWords();
    argv.push_back(program);
    argv.insert(argv.end(), args.begin(), args.end());
    return resultOf(fixtures::runProgram(argv, inputPath));
}

PlayerRun runPlayer(const std::vector<std::string>& args, const std::string& inputPath) {
    return runPlayerAt(KESTREL_PLAYER, args, inputPath);
}

// The exit code is the shell's: for a pipeline such as "PLAYER about | head -c 1", that of its
// last command.
PlayerRun runPlayerShell(const std::string& shell) {
    std::string player;
    // The words are joined unquoted for the shell to split again, so none may hold a space or a
    // shell metacharacter.
    for (const auto& word : kt::emulatorWords()) player += word + " ";
    player += KESTREL_PLAYER;
    std::string line = shell;
    for (size_t at; (at = line.find("PLAYER")) != std::string::npos;) line.replace(at, 6, player);
    return resultOf(fixtures::runProgram({"/bin/sh", "-c", line}));
}

BackgroundPlayer::BackgroundPlayer(const std::vector<std::string>& args, int inputFd, const std::string& tmpdir,
                                   const std::string& scratch, const std::vector<int>& ignored)
    : outPath_(scratch + "/background.out"), errPath_(scratch + "/background.err") {
    std::vector<std::string> words = kt::emulatorWords();
    words.push_back(KESTREL_PLAYER);
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers reach into the strings of words, which must stay unchanged until posix_spawn
    // returns; envp depends on environment likewise.
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    // An inherited TMPDIR is dropped, so the child sees one value and not two entries of the same
    // name.
    for (char** variable = environ; *variable != nullptr; ++variable)
        if (std::strncmp(*variable, "TMPDIR=", 7) != 0) environment.emplace_back(*variable);
    environment.push_back("TMPDIR=" + tmpdir);
    std::vector<char*> envp;
    for (auto& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (inputFd >= 0) posix_spawn_file_actions_adddup2(&actions, inputFd, STDIN_FILENO);
    else posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The player gets the signals' default actions, whatever this process
    // has, except those it is to start with ignored: an ignored signal
    // stays ignored across exec, so they are ignored here while it starts.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&defaults, number);
    std::vector<struct sigaction> previous(ignored.size());
    for (size_t i = 0; i < ignored.size(); ++i) {
        // Left in the set, the signal would be put back to its default action in the child,
        // undoing the ignoring below.
        sigdelset(&defaults, ignored[i]);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(ignored[i], &ignore, &previous[i]);
    }
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // The empty mask keeps signals blocked in this process from staying blocked in the player.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    for (size_t i = 0; i < ignored.size(); ++i) ::sigaction(ignored[i], &previous[i], nullptr);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // Checked last, so that a failed start also restores the signal actions and frees the spawn
    // objects.
    if (failed != 0) throw std::runtime_error(std::string("cannot start the player: ") + std::strerror(failed));
    pid_ = pid;
}

BackgroundPlayer::~BackgroundPlayer() {
    if (pid_ < 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}

void BackgroundPlayer::signal(int number) const { ::kill(pid_, number); }

// /proc names the kernel function the process sleeps in; wait_for_partner is where opening a FIFO
// blocks until its other end is opened. An unreadable entry counts as not waiting.
bool BackgroundPlayer::waitsForAFifo() const {
    return fileText("/proc/" + std::to_string(pid_) + "/wchan") == "wait_for_partner";
}

PlayerRun BackgroundPlayer::wait() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // The child is reaped and its number may be reused, so the destructor must no longer kill it.
    pid_ = -1;
    PlayerRun run;
    // A player ended by a signal has no exit status and is reported as -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = fileText(outPath_);
    run.err = fileText(errPath_);
    return run;
}

bool waitUntil(const std::function<bool()>& ready, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // One last look after the deadline, so even zero seconds checks once.
    return ready();
}

const Streams& streams() {
    static const Streams made = [] {
        // Static, so the directory object outlives this lambda and the paths handed out remain
        // usable.
        static kt::TempDir directory;
        Streams s;
        fixtures::FlacSpec stereo;
        stereo.sampleRate = 8000;
        // 25234 frames: 21 full blocks of 1152 and a short one of 1042.
        stereo.frames = 3 * 8000 + 1234;
        stereo.blockSize = 1152;
        stereo.comments = {"TITLE=Caf\xC3\xA9 \"quoted\" back\\slash", "ARTIST=Bj\xC3\xB6rk M\xC3\xBCller",
                           "ALBUM=Se\xC3\xB1or", "DATE=1999-04-01"};
        s.stereo = fixtures::writeFlac(directory.path("stereo.flac"), stereo);
        fixtures::FlacSpec mono;
        mono.sampleRate = 8000;
        mono.channels = 1;
        mono.frames = 2 * 8000;
        mono.comments = {};
        s.mono = fixtures::writeFlac(directory.path("mono.flac"), mono);
        return s;
    }();
    return made;
}

// A file that cannot be opened reads as empty text, just like an empty file.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Swaps the bytes of each 16-bit sample: 12 34 becomes 34 12.
std::string littleEndian(const std::vector<uint8_t>& pcm) {
    std::string out(pcm.begin(), pcm.end());
    for (size_t i = 0; i + 1 < out.size(); i += 2) std::swap(out[i], out[i + 1]);
    return out;
}

}  // namespace player_test
