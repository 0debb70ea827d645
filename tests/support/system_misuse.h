// Misuse of the simulated system's records that more than one test commits
// on purpose, to see that a check finds it.
#pragma once

#include <string>

#include "sim/system.h"

namespace kt {

// Creates the file `path`, opens it through dos.library and closes the
// handle twice.
void closeDosHandleTwice(sim::System& system, const std::string& path);

}  // namespace kt
