// utility.library: tag lists, hooks and case-insensitive comparison. It keeps
// no state, so its entries are safe on any number of tasks at once.
#pragma once

#include "abi/exec_types.h"
#include "sim/exec/built_in_libraries.h"
#include "sim/system.h"

namespace sim {

class UtilityLibrary final : public exec::BuiltInLibrary {
public:
    abi::Library* build(exec::ExecLibrary& exec, const LibrarySpec& spec) override;
};

}  // namespace sim
