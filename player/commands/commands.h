// The player's commands. Each reads its own arguments (a UsageError for
// bad ones), boots its own system, and answers the exit status.
#pragma once

#include <string>
#include <vector>

namespace player {

using Arguments = std::vector<std::string>;

struct Command {
    const char* name;
    const char* synopsis;  // one line for the program's help
    const char* help;      // the command's own --help
    int (*run)(const Arguments& args);
};

int runPlay(const Arguments& args);
int runInfo(const Arguments& args);
int runVerify(const Arguments& args);
int runAbout(const Arguments& args);
// Plays the built-in demo file (the program run without arguments).
int runDemo();

extern const Command kPlayCommand;
extern const Command kInfoCommand;
extern const Command kVerifyCommand;
extern const Command kAboutCommand;

// True when `args` asks for the command's help (which is then printed).
bool printHelpIfAsked(const Command& command, const Arguments& args);

}  // namespace player
