// Threads are tasks: each thread that calls into a System gets a task
// record of its own the first time it asks, and keeps it for the life of
// that System.
#pragma once

#include <atomic>
#include <cstdint>

#include "sim/exec/internal_memory.h"

namespace sim::exec {

class Tasks {
public:
    explicit Tasks(InternalMemory& memory);
    // The address of the calling thread's task record.
    uint32_t current();

private:
    InternalMemory& memory_;
    uint32_t generation_;
    std::atomic<uint32_t> count_{0};
};

}  // namespace sim::exec
