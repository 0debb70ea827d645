// How the simulated system's own libraries are put together. exec (with the
// loader) builds every library from a vector array; each service library
// (dos, utility, keymap, intuition, muimaster) supplies its vectors and keeps
// its state in a context object that its entries reach through A6
// (sim::entry makes it their first parameter).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "abi/exec_types.h"
#include "sim/emulation.h"
#include "sim/system.h"

namespace sim {

// A system library the simulated system can build.
class ServiceLibrary {
public:
    virtual ~ServiceLibrary() = default;
    // Builds the library for `spec` with makeSystemLibrary and answers its
    // base. exec calls it at boot (dos, intuition, utility, keymap) or on the
    // first OpenLibrary (muimaster), and adds the base to its list.
    virtual abi::Library* build(System& system, const LibrarySpec& spec) = 0;
};

class DosService : public Dos, public ServiceLibrary {};
class UtilityService : public ServiceLibrary {};
class KeymapService : public Keymap, public ServiceLibrary {};
class IntuitionService : public ServiceLibrary {};
class MuimasterService : public Muimaster, public ServiceLibrary {
public:
    // Misuse seen: an object disposed twice or unknown, a group given a
    // child that is not a live object. Empty when all was well.
    virtual std::vector<std::string> errors() const = 0;
};

std::unique_ptr<DosService> makeDosService();
std::unique_ptr<UtilityService> makeUtilityService();
std::unique_ptr<KeymapService> makeKeymapService();
std::unique_ptr<IntuitionService> makeIntuitionService();
std::unique_ptr<MuimasterService> makeMuimasterService();

// --- provided by exec ---

// Builds a library as exec's MakeLibrary does: allocates the negative and
// positive size, writes the jump table from `vectors` (optionally starting
// with abi::kVectorsNative, ending with abi::kVectorsEnd; slots 1 to 4 are
// normally standardLibraryVectors()), zero-fills the rest and sets node type,
// name, version, revision and sizes from `name` and `spec`. The word right
// after the Library header holds `context` (libraryContext answers it). Not
// added to any list. Slots hold the trap word, except those at
// `nativeOffsets`, which hold a jump. `positiveSize` must be at least
// sizeof(abi::Library) + 4.
abi::Library* makeSystemLibrary(System& system, const char* name, const LibrarySpec& spec,
                                const std::vector<uint32_t>& vectors, uint32_t positiveSize,
                                void* context, const std::vector<int32_t>& nativeOffsets = {});

// Open, Close, Expunge and Reserved for a system library (slots 1 to 4).
std::vector<uint32_t> standardLibraryVectors();

}  // namespace sim
