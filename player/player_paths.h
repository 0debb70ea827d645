// Files the player finds next to itself.
#pragma once

#include <string>

namespace player {

// The directory of the running program.
std::string programDirectory();

// The built-in demo: <program dir>/../share/kestrel/demo.flac.
std::string demoFilePath();

}  // namespace player
