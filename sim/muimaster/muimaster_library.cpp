/*
 * Publishes one object registry as a library with two entries; each entry receives the instance
 * `build` passed along, so calls through the jump table and direct ones reach the same objects.
 */
#include "sim/muimaster/muimaster_library.h"

#include "abi/operations.h"
#include "sim/emulation/thread_handle.h"
#include "sim/exec/exec_library.h"
#include "sim/exec/library_vectors.h"

namespace sim {

abi::Library* MuimasterLibrary::build(exec::ExecLibrary& exec, const LibrarySpec& spec) {
    LibraryVectors vectors;
    vectors.set<abi::op::muimaster::NewObjectA, newObjectEntry>()
        .set<abi::op::muimaster::DisposeObject, disposeObjectEntry>();
    exec_.store(&exec);
    return buildLibrary(exec, abi::muimaster::Name, spec, vectors, this);
}

void MuimasterLibrary::dispose(uint32_t object) {
    exec::ExecLibrary* exec = exec_.load();
    // Null both before `build` has run and once the library has left exec's list; the registry
    // belongs to this object, not the base, so disposal still works then.
    abi::Library* base = exec != nullptr ? exec->findLibrary(abi::muimaster::Name) : nullptr;
    if (base == nullptr) {
        objects_.dispose(object);
        return;
    }
    // Goes through the table so that an entry replaced there takes part.
    call<abi::op::muimaster::DisposeObject>(base, object);
}

uint32_t MuimasterLibrary::newObjectEntry(MuimasterLibrary* self, const char* className, const abi::TagItem* tags) {
    return self->objects_.create(className, tags);
}

void MuimasterLibrary::disposeObjectEntry(MuimasterLibrary* self, uint32_t object) { self->objects_.dispose(object); }

}  // namespace sim
