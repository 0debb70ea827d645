// OpenLibrary's last resort: load the image <libraryDir>/<name> (see
// image_file.h), native code with __abox__ = 1 and an auto-initialising
// PowerPC library's resident tag inside. A refused image leaves one line on
// the debug output and nothing loaded.
#pragma once

#include "abi/exec_types.h"
#include "sim/system.h"

namespace sim::loader {

// Called under Forbid, which reading the file breaks. Answers the library,
// added to exec's list, or null when there is no such image or it does not
// load.
abi::Library* loadImage(System::Impl& system, const char* name);

}  // namespace sim::loader
