// How a test starts a program of its own target: on ppc the tests
// themselves run under the emulator and cannot start a ppc program
// directly, so they start the emulator with it.
#pragma once

#include <string>
#include <vector>

namespace kt {

// The emulator and its options, to stand before the program's path (and
// before any further options of the emulator's); empty on i386.
std::vector<std::string> emulatorWords();

}  // namespace kt
