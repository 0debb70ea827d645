// intuition.library: the plug-in opens it and never calls it, so it has the
// four standard vectors and nothing else.
#pragma once

#include "abi/exec_types.h"
#include "sim/exec/built_in_libraries.h"
#include "sim/system.h"

namespace sim {

class IntuitionLibrary final : public exec::BuiltInLibrary {
public:
    abi::Library* build(exec::ExecLibrary& exec, const LibrarySpec& spec) override;
};

}  // namespace sim
