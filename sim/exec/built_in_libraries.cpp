/*
 * Finds a built-in by exact name; a later add may move the entry.
 */
#include "sim/exec/built_in_libraries.h"

namespace sim::exec {

BuiltIn* BuiltInLibraries::find(const char* name) {
    for (BuiltIn& builtIn : builtIns_) {
        if (builtIn.name == name) return &builtIn;
    }
    return nullptr;
}

}  // namespace sim::exec
