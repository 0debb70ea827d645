// How exec builds the simulated system's own libraries: its own base and
// each built-in library (dos, utility, keymap, intuition, muimaster) come
// from a vector array; a library keeps its state in a context object that
// its entries reach through A6 (sim::entry makes it their first parameter).
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

#include "abi/call_declaration.h"
#include "abi/exec_types.h"
#include "sim/emulation/thread_handle.h"
#include "sim/system.h"

namespace sim {

namespace exec {
class ExecLibrary;
}

// Builds a library as exec's MakeLibrary does: allocates the negative and
// positive size, writes the jump table from `vectors` (optionally starting
// with abi::kVectorsNative, ending with abi::kVectorsEnd; slots 1 to 4 are
// normally standardLibraryVectors()), zero-fills the rest and sets node type,
// name, version, revision and sizes from `name` and `spec`. The word right
// after the Library header holds `context` (libraryContext answers it). Not
// added to any list. Slots hold the trap word, except those at
// `nativeOffsets`, which hold a jump. `positiveSize` must be at least
// sizeof(abi::Library) + 4.
abi::Library* makeLibrary(exec::ExecLibrary& exec, const char* name, const LibrarySpec& spec,
                          const std::vector<uint32_t>& vectors, uint32_t positiveSize, void* context,
                          const std::vector<int32_t>& nativeOffsets = {});

// The context a library was built with.
void* libraryContext(const abi::Library* base);

// Open, Close, Expunge and Reserved for a system library (slots 1 to 4).
std::vector<uint32_t> standardLibraryVectors();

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
