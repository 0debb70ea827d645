// The image's side of the register convention: calls of a declared
// operation through the task's handle, and the entry a declared operation's
// slot holds.
#pragma once

#include <cstdint>
#include <utility>

#include "abi/call_declaration.h"
#include "platform/calling_task_handle.h"

namespace platform {

template <class Op, class... Args>
auto call(const void* base, Args&&... args) {
    return Op::call(emulHandle(), base, std::forward<Args>(args)...);
}

// The entry for operation `Op` implemented by `F`, whose first parameter is
// the library base in A6. Local to the file that builds the vector array,
// so the image holds no shared (COMDAT) copies that a loader must merge.
template <class Op, auto F>
static uint32_t entry() {
    using Base = typename abi::FirstParameter<decltype(F)>::type;
    return Op::template serveBy<F>(emulHandle(), [](uint32_t base) { return abi::pointerAt<std::remove_pointer_t<Base>>(base); });
}

}  // namespace platform
