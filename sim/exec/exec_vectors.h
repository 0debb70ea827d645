// exec.library's vectors: every slot up to the system call gate; the ones
// the simulated system does not offer are unimplemented (calling one is
// recorded as misuse and answers 0).
#pragma once

#include "sim/exec/library_vectors.h"

namespace sim::exec {

LibraryVectors execVectors();

}  // namespace sim::exec
