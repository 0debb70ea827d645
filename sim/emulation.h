// The emulation's side of the calling convention, for the simulated system
// and the host: each thread's EmulHandle, calls through it, and the callee
// adapters that the simulated libraries' slots hold.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

#include "abi/call_declaration.h"
#include "abi/emul_handle.h"
#include "abi/exec_types.h"

namespace sim {

// The calling thread's handle, ready for calls from the thread's start. On
// PowerPC it lies at the thread pointer, where the image finds it in r2.
abi::EmulHandle& emulHandle();

// Whether the calling thread's handle lies exactly at its thread pointer
// (always true where the image does not read it there).
bool handleAtThreadPointer();

// Calls the register-convention entry at `entry` on the calling thread's
// handle, with its registers as they are: EmulCallDirectOS without the slot.
uint32_t callEntry(uint32_t entry);

// The entry of every slot the simulated system does not implement; calling
// it through EmulCallDirectOS is recorded as misuse and answers 0.
uint32_t unimplementedEntry();

// The context a system library was built with (see makeSystemLibrary).
void* libraryContext(const abi::Library* base);

// The host's call of operation `Op` on `base`.
template <class Op, class... Args>
auto call(const void* base, Args&&... args) {
    return Op::call(emulHandle(), base, std::forward<Args>(args)...);
}

// The slot entry for operation `Op` implemented by `F`. F's first parameter
// is the library base when it is an abi::Library*, and otherwise the
// library's context object.
template <class Op, auto F>
uint32_t entry() {
    return Op::template serveBy<F>(emulHandle(), [](uint32_t base) {
        using First = typename abi::FirstParameter<decltype(F)>::type;
        if constexpr (std::is_same_v<First, abi::Library*>) {
            return abi::pointerAt<abi::Library>(base);
        } else {
            return static_cast<First>(libraryContext(abi::pointerAt<abi::Library>(base)));
        }
    });
}

}  // namespace sim
