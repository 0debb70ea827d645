// The system libraries exec can build from the services: which are
// available, with which version, and the base once built. Built at boot,
// except disk-based ones (muimaster), built on their first opening.
#pragma once

#include <string>
#include <vector>

#include "sim/services.h"

namespace sim::exec {

struct SystemLibrary {
    std::string name;
    ServiceLibrary* service = nullptr;  // set at boot, never null after it
    LibrarySpec spec;
    bool diskBased = false;
    abi::Library* base = nullptr;  // once built
};

class SystemLibraries {
public:
    void add(SystemLibrary library) { libraries_.push_back(std::move(library)); }
    SystemLibrary* find(const char* name);
    std::vector<SystemLibrary>& all() { return libraries_; }

private:
    std::vector<SystemLibrary> libraries_;
};

}  // namespace sim::exec
