#include "tests/player/player_run.h"

#include <fstream>
#include <sstream>

#include "tests/support/emulator.h"
#include "tests/support/temp_dir.h"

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

PlayerRun runPlayerShell(const std::string& shell) {
    std::string player;
    for (const auto& word : kt::emulatorWords()) player += word + " ";
    player += KESTREL_PLAYER;
    std::string line = shell;
    for (size_t at; (at = line.find("PLAYER")) != std::string::npos;) line.replace(at, 6, player);
    return resultOf(fixtures::runProgram({"/bin/sh", "-c", line}));
}

const Streams& streams() {
    static const Streams made = [] {
        static kt::TempDir directory;
        Streams s;
        fixtures::FlacSpec stereo;
        stereo.sampleRate = 8000;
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
