// The libraries exec builds itself rather than loading an image: which are
// available, with which version, and the base once built. Built at boot,
// except disk-based ones (muimaster), built on their first opening.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "abi/exec_types.h"
#include "sim/system.h"

namespace sim::exec {

class ExecLibrary;

// A library of the simulated system: dos, utility, keymap, intuition,
// muimaster.
class BuiltInLibrary {
public:
    virtual ~BuiltInLibrary() = default;
    // Builds the library for `spec` with makeLibrary and answers its
    // base; exec adds it to its list.
    virtual abi::Library* build(ExecLibrary& exec, const LibrarySpec& spec) = 0;
};

struct BuiltIn {
    std::string name;
    BuiltInLibrary* library;
    LibrarySpec spec;
    // A disk-based library is built on its first opening, which breaks
    // Forbid and waits `loadDelay`, as reading it from disk would.
    bool diskBased = false;
    std::chrono::milliseconds loadDelay{0};
    abi::Library* base = nullptr;  // once built
};

class BuiltInLibraries {
public:
    BuiltIn& add(BuiltIn builtIn) { return builtIns_.emplace_back(std::move(builtIn)); }
    BuiltIn* find(const char* name);

private:
    std::vector<BuiltIn> builtIns_;
};

}  // namespace sim::exec
