#include "sim/exec/built_in_libraries.h"

namespace sim::exec {

BuiltInEntry* BuiltInLibraries::find(const char* name) {
    for (BuiltInEntry& entry : entries_) {
        if (entry.name == name) return &entry;
    }
    return nullptr;
}

}  // namespace sim::exec
