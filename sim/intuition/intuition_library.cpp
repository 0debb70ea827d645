/*
 * Builds a base without vectors of its own by handing buildLibrary an empty set and this object.
 */
#include "sim/intuition/intuition_library.h"

#include "abi/offsets.h"
#include "sim/exec/library_vectors.h"

namespace sim {

abi::Library* IntuitionLibrary::build(exec::ExecLibrary& exec, const LibrarySpec& spec) {
    return buildLibrary(exec, abi::intuition::Name, spec, LibraryVectors{}, this);
}

}  // namespace sim
