/*
 * Finds a help request among a command's arguments and answers it.
 */
#include <cstdio>

#include "player/commands/commands.h"

namespace player {

bool printHelpIfAsked(const Command& command, const Arguments& args) {
    for (const auto& arg : args) {
        // Past this, -h is a file name.
        if (arg == "--") break;
        if (arg == "--help" || arg == "-h") {
            std::fputs(command.help, stdout);
            return true;
        }
    }
    return false;
}

}  // namespace player
