/*
 * Finds a system library by exact name; the first match in insertion order wins.
 */
#include "sim/exec/system_libraries.h"

namespace sim::exec {

// The pointer goes into the vector's own storage, so a later add() can leave it dangling.
SystemLibrary* SystemLibraries::find(const char* name) {
    for (SystemLibrary& library : libraries_) {
        if (library.name == name) return &library;
    }
    return nullptr;
}

}  // namespace sim::exec
