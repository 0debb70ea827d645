// Each thread's EmulHandle and the host's calls through it.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

#include "abi/call_declaration.h"
#include "abi/emul_handle_record.h"
#include "sim/emulation/direct_call.h"

namespace sim {

// The calling thread's handle, ready for calls from the thread's start. On
// PowerPC it lies at the thread pointer, where the image finds it in r2.
abi::EmulHandle& emulHandle();

// Whether the calling thread's handle lies exactly at its thread pointer
// (always true where the image does not read it there).
bool handleAtThreadPointer();

// The host's call of operation `Op` on `base`.
template <class Op, class... Args>
auto call(const void* base, Args&&... args) {
    return Op::call(emulHandle(), base, std::forward<Args>(args)...);
}

// The host's call of native operation `Op` on `base`: a slot that holds no
// jump is not followed but recorded as misuse, and the call answers 0.
template <class Op, class... Args>
auto callNative(const void* base, Args&&... args) {
    using Result = std::invoke_result_t<typename Op::Function*, uint32_t, Args...>;
    const uint32_t entry = nativeSlotEntry(base, Op::offset);
    if (entry == 0) return Result{};
    return abi::pointerAt<typename Op::Function>(entry)(abi::addressOf(base), std::forward<Args>(args)...);
}

}  // namespace sim
