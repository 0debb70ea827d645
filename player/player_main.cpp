// kestrel-player: boots the simulated system, opens the kestrel plug-in
// by name and drives it through its vectors, as a host player does.
#include <cstdio>
#include <cstring>
#include <exception>

#include "player/commands/commands.h"
#include "player/player_cli.h"
#include "player/player_interrupt.h"
#include "player/player_session.h"
#include "player/player_standard_output.h"

namespace {

using player::Command;

const Command* const kCommands[] = {&player::kPlayCommand, &player::kInfoCommand, &player::kVerifyCommand,
                                    &player::kAboutCommand};

void printProgramHelp() {
    std::printf("usage: %s [COMMAND [ARGUMENTS...]]\n\n", player::kProgramName);
    std::printf("Drives the kestrel FLAC plug-in as a host player does.\n"
                "Without a command it plays the built-in demo.\n\nCommands:\n");
    for (const Command* command : kCommands) std::printf("  %s\n", command->synopsis);
    std::printf("\n  -h, --help                           show this help\n"
                "  --version                            show the player's and the plug-in's version\n"
                "\n%s COMMAND --help shows a command's own help.\n"
                "Exit status: 0 success, 1 a file was refused, could not be read or\n"
                "written, standard output could not be written, or verify found a\n"
                "fault, 2 a usage error, 128 + the signal's number when SIGINT, SIGTERM\n"
                "or SIGHUP interrupted it (130 for SIGINT).\n",
                player::kProgramName);
}

// "kestrel-player[ COMMAND]: message" and where to find help.
int usageError(const std::string& command, const std::string& message) {
    const std::string who = command.empty() ? player::kProgramName : std::string(player::kProgramName) + " " + command;
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", who.c_str(), message.c_str(), who.c_str());
    return player::kExitUsage;
}

// The player's version, and the plug-in's as the loaded library states it.
int printVersions() {
    auto session = player::openSession();
    if (!session) return player::kExitFailure;
    std::printf("%s %s\nplug-in: %s\n", player::kProgramName, player::kPlayerVersion, session->idString().c_str());
    return player::kExitSuccess;
}

int dispatch(int argc, char** argv) {
    if (argc < 2) return player::runDemo();
    const std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        printProgramHelp();
        return player::kExitSuccess;
    }
    if (name == "--version") return printVersions();
    const player::Arguments args(argv + 2, argv + argc);
    for (const Command* command : kCommands) {
        if (name != command->name) continue;
        if (player::printHelpIfAsked(*command, args)) return player::kExitSuccess;
        try {
            return command->run(args);
        } catch (const player::UsageError& error) {
            return usageError(command->name, error.what());
        }
    }
    return usageError("", "unknown command '" + player::displayPath(name) + "'");
}

}  // namespace

// A reader that closes the pipe early ends the player quietly, by
// SIGPIPE, as it does other programs writing to a pipe; SIGINT, SIGTERM and
// SIGHUP end it with 128 + the signal. Either comes after the commands
// have taken away their temporary files and partial outputs.
int main(int argc, char** argv) {
    player::guardStandardStreams();
    player::catchInterruptions();
    int status;
    try {
        status = dispatch(argc, argv);
    } catch (const std::exception& error) {
        player::reportError(error.what());
        status = player::kExitFailure;
    }
    if (player::interrupted()) {
        if (!player::interruptionReported()) player::reportError(player::interruptionText());
        std::fflush(stdout);
        player::endInterruptedRun();
    }
    return player::finishStandardOutput(status);
}
