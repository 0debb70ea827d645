#include "tests/player/player_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace player_test {

namespace {

std::vector<std::string> emulatorWords() {
    std::vector<std::string> words;
    std::stringstream in(KESTREL_PLAYER_EMULATOR);
    for (std::string word; std::getline(in, word, '|');)
        if (!word.empty()) words.push_back(word);
    return words;
}

}  // namespace

std::vector<std::string> PlayerRun::errLines() const {
    std::vector<std::string> lines;
    std::stringstream in(err);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

PlayerRun runPlayer(const std::vector<std::string>& args) {
    std::vector<std::string> argv = emulatorWords();
    argv.push_back(KESTREL_PLAYER);
    argv.insert(argv.end(), args.begin(), args.end());
    const fixtures::ProgramResult result = fixtures::runProgram(argv);
    PlayerRun run;
    run.exitCode = result.exitCode;
    run.out.assign(result.output.begin(), result.output.end());
    run.err = result.errors;
    return run;
}

// Removes the test program's directories when it ends.
class ScratchDirectories {
public:
    ~ScratchDirectories() {
        std::error_code ignored;
        for (const auto& dir : made_) std::filesystem::remove_all(dir, ignored);
    }
    void add(const std::string& dir) { made_.push_back(dir); }

private:
    std::vector<std::string> made_;
};

std::string scratchDirectory(const std::string& name) {
    static ScratchDirectories directories;
    const std::string dir = ::testing::TempDir() + "kestrel-player-" + std::to_string(::getpid()) + "-" + name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    directories.add(dir);
    return dir;
}

const Streams& streams() {
    static const Streams made = [] {
        Streams s;
        s.directory = scratchDirectory("streams");
        fixtures::FlacSpec stereo;
        stereo.sampleRate = 8000;
        stereo.frames = 3 * 8000 + 1234;
        stereo.blockSize = 1152;
        stereo.comments = {"TITLE=Caf\xC3\xA9 \"quoted\" back\\slash", "ARTIST=Bj\xC3\xB6rk M\xC3\xBCller",
                           "ALBUM=Se\xC3\xB1or", "DATE=1999-04-01"};
        s.stereo = fixtures::writeFlac(s.directory + "/stereo.flac", stereo);
        fixtures::FlacSpec mono;
        mono.sampleRate = 8000;
        mono.channels = 1;
        mono.frames = 2 * 8000;
        mono.comments = {};
        s.mono = fixtures::writeFlac(s.directory + "/mono.flac", mono);
        return s;
    }();
    return made;
}

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string littleEndian(const std::vector<uint8_t>& pcm) {
    std::string out(pcm.begin(), pcm.end());
    for (size_t i = 0; i + 1 < out.size(); i += 2) std::swap(out[i], out[i + 1]);
    return out;
}

}  // namespace player_test
