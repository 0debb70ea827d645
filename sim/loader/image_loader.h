// OpenLibrary's last resort: load the image <libraryDir>/<name>, a shared
// object exporting __abox__ = 1 with a resident tag inside.
#pragma once

#include "abi/exec_types.h"
#include "sim/system.h"

namespace sim::loader {

// Called under Forbid, which reading the file breaks. Answers the library,
// added to exec's list, or null when there is no such image or it does not
// load.
abi::Library* loadImage(System::Impl& system, const char* name);

}  // namespace sim::loader
