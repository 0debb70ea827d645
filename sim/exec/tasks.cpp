#include "sim/exec/tasks.h"

#include <cstdio>

#include "abi/exec_types.h"

namespace sim::exec {

namespace {
// A task record as FindTask hands it out: a node, the rest zero.
constexpr size_t kTaskRecordSize = 92;

std::atomic<uint32_t> nextGeneration{1};

// The calling thread's task in the System of `generation`.
struct CurrentTask {
    uint32_t generation = 0;
    uint32_t task = 0;
};
thread_local CurrentTask currentTask;
}  // namespace

Tasks::Tasks(InternalMemory& memory) : memory_(memory), generation_(nextGeneration++) {}

uint32_t Tasks::current() {
    if (currentTask.generation == generation_) return currentTask.task;
    auto* node = static_cast<abi::Node*>(memory_.allocate(kTaskRecordSize));
    char name[32];
    std::snprintf(name, sizeof name, "task %u", static_cast<unsigned>(++count_));
    node->ln_Type = abi::NT_TASK;
    node->ln_Name = memory_.copyText(name);
    currentTask = {generation_, abi::addressOf(node)};
    return currentTask.task;
}

}  // namespace sim::exec
