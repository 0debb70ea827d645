// Calls of exec through its jump table, as the image makes them.
#pragma once

#include <cstdint>

#include "abi/operations.h"
#include "sim/emulation/thread_handle.h"
#include "sim/system.h"

namespace sim_exec_test {

namespace op = abi::op::exec;

// Wraps exec's memory and task calls so that tests pass typed arguments while each call still goes
// through the library base held here.
struct ExecCalls {
    // Has to be set before any call, for example from System::execBase().
    abi::Library* exec;

    void* allocMem(uint32_t size, uint32_t flags) const { return sim::call<op::AllocMem>(exec, size, flags); }
    void freeMem(void* memory, uint32_t size) const { sim::call<op::FreeMem>(exec, memory, size); }
    void* allocTaskPooled(uint32_t size) const { return sim::call<op::AllocTaskPooled>(exec, size); }
    // Takes the size again, unlike freeVecTaskPooled.
    void freeTaskPooled(void* memory, uint32_t size) const { sim::call<op::FreeTaskPooled>(exec, memory, size); }
    void* allocVecTaskPooled(uint32_t size) const { return sim::call<op::AllocVecTaskPooled>(exec, size); }
    void freeVecTaskPooled(void* memory) const { sim::call<op::FreeVecTaskPooled>(exec, memory); }
    // The null argument asks for the calling task.
    uint32_t findTask() const { return sim::call<op::FindTask>(exec, nullptr); }
};

}  // namespace sim_exec_test
