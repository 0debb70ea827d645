// exec.library's vector array: every slot up to the system call gate, the
// ones the simulated system does not offer stop the program with a message.
#pragma once

#include <cstdint>
#include <vector>

namespace sim::exec {

std::vector<uint32_t> execVectors();

}  // namespace sim::exec
