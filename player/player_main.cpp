// kestrel-player: boots the simulated system, opens the kestrel plug-in
// by name and drives it through its vectors, as a host player does.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>

#include "player/commands/commands.h"
#include "player/player_cli.h"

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
                "\n%s COMMAND --help shows a command's own help.\n"
                "Exit status: 0 success, 1 a file was refused, could not be read or\n"
                "written, or did not match its signature, 2 a usage error.\n",
                player::kProgramName);
}

// "kestrel-player[ COMMAND]: message" and where to find help.
int usageError(const std::string& command, const std::string& message) {
    const std::string who = command.empty() ? player::kProgramName : std::string(player::kProgramName) + " " + command;
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", who.c_str(), message.c_str(), who.c_str());
    return player::kExitUsage;
}

int dispatch(int argc, char** argv) {
    if (argc < 2) return player::runDemo();
    const std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        printProgramHelp();
        return player::kExitSuccess;
    }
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

int main(int argc, char** argv) {
    // A closed pipe on the output is reported as a write error, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        return dispatch(argc, argv);
    } catch (const std::exception& error) {
        player::reportError(error.what());
        return player::kExitFailure;
    }
}
