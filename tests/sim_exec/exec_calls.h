// Calls of exec through its jump table, as the image makes them.
#pragma once

#include <cstdint>

#include "abi/offsets.h"
#include "abi/registers.h"
#include "sim/system.h"

namespace sim_exec_test {

// Wraps exec calls so that tests can use ordinary arguments: each helper fills a register set, and
// call() jumps through the slot at the given offset of exec. Sizes go in D0 and memory to be freed
// in A1. The struct holds only the library pointer, which must be set before the first call, and
// the caller must free memory with the helper that matches its allocation.
struct ExecCalls {
    abi::Library* exec;

    // Registers a helper does not set arrive as zero, since each set is value-initialised.
    uint32_t call(int32_t offset, abi::Registers regs = {}) const { return abi::callSlot(exec, offset, regs); }

    void* allocMem(uint32_t size, uint32_t flags) const {
        abi::Registers r{};
        r.d[0] = size;
        r.d[1] = flags;
        return abi::pointerAt<void>(call(abi::exec::AllocMem, r));
    }
    void freeMem(void* memory, uint32_t size) const {
        abi::Registers r{};
        r.a[1] = abi::addressOf(memory);
        r.d[0] = size;
        call(abi::exec::FreeMem, r);
    }
    void* allocTaskPooled(uint32_t size) const {
        abi::Registers r{};
        r.d[0] = size;
        return abi::pointerAt<void>(call(abi::exec::AllocTaskPooled, r));
    }
    void freeTaskPooled(void* memory, uint32_t size) const {
        abi::Registers r{};
        r.a[1] = abi::addressOf(memory);
        r.d[0] = size;
        call(abi::exec::FreeTaskPooled, r);
    }
    void* allocVecTaskPooled(uint32_t size) const {
        abi::Registers r{};
        r.d[0] = size;
        return abi::pointerAt<void>(call(abi::exec::AllocVecTaskPooled, r));
    }
    // Takes no size, unlike freeTaskPooled(), so the two kinds of allocation must not be mixed.
    void freeVecTaskPooled(void* memory) const {
        abi::Registers r{};
        r.a[1] = abi::addressOf(memory);
        call(abi::exec::FreeVecTaskPooled, r);
    }
    // The offset picks the operation, so one helper serves the slots that take just a semaphore in
    // A0.
    void semaphore(int32_t offset, abi::SignalSemaphore* semaphore) const {
        abi::Registers r{};
        r.a[0] = abi::addressOf(semaphore);
        call(offset, r);
    }
    uint32_t findTask() const { return call(abi::exec::FindTask); }
};

}  // namespace sim_exec_test
