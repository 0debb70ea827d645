// exec's library operations: OpenLibrary, CloseLibrary and RemLibrary under
// Forbid, the list lookups, and building system libraries on demand.
#include <string>
#include <thread>

#include "abi/operations.h"
#include "sim/emulation.h"
#include "sim/exec/library_list.h"
#include "sim/exec/system_impl.h"
#include "sim/loader/image_loader.h"

namespace sim {

namespace {
std::string nameOf(const abi::Library* base) {
    const char* name = base->lib_Node.ln_Name;
    return name != nullptr ? name : "";
}

// Needs lib_Node at the start of abi::Library; null stays null.
abi::Library* asLibrary(abi::Node* node) { return reinterpret_cast<abi::Library*>(node); }
}  // namespace

// Counts a load each time it lists a base, so a library taken off the list and added again counts
// twice.
void System::Impl::addLibrary(abi::Library* base) {
    exec::Forbidden held(forbid);
    exec::enqueue(libraries, &base->lib_Node);
    stats.loaded(nameOf(base));
}

// Gives the library's base, building it if there is none and listing it if it is off the list;
// null when the service builds none. Callers hold Forbid, which a disk-based library's first build
// gives up for a while.
abi::Library* System::Impl::buildSystemLibrary(exec::SystemLibrary& library) {
    if (library.base == nullptr && library.diskBased) {
        // Reading it from disk lets other tasks run; one of them may build it meanwhile.
        exec::ForbidBreak whileLoading(forbid);
        if (config.muimasterLoadDelay.count() > 0) std::this_thread::sleep_for(config.muimasterLoadDelay);
    }
    // Tested again because another task may have set the base during the delay; a second build
    // would replace a base already in use.
    if (library.base == nullptr) library.base = library.service->build(owner, library.spec);
    if (library.base == nullptr) return nullptr;
    // The other task may have listed the base already.
    if (!exec::contains(libraries, &library.base->lib_Node)) addLibrary(library.base);
    return library.base;
}

abi::Library* System::Impl::findOrMake(const char* name) {
    exec::SystemLibrary* system = systemLibraries.find(name);
    // A system library set as absent gives null before the list or the image loader is asked.
    if (system != nullptr && !system->spec.present) return nullptr;
    if (abi::Node* listed = exec::findName(libraries, name)) return asLibrary(listed);
    if (system != nullptr) return buildSystemLibrary(*system);
    return loader::loadImage(*this, name);
}

abi::Library* System::Impl::openLibrary(const char* name, uint32_t version) {
    if (name == nullptr) return nullptr;
    exec::Forbidden held(forbid);
    // A library that turns out too old is not opened but stays as findOrMake left it.
    abi::Library* library = findOrMake(name);
    if (library == nullptr || library->lib_Version < version) return nullptr;
    abi::Library* opened = call<abi::op::LibOpen>(library, version);
    // Counted under the name asked for, and only when the library's own Open gives a base.
    if (opened != nullptr) stats.opened(name);
    return opened;
}

void System::Impl::closeLibrary(abi::Library* base) {
    if (base == nullptr) return;
    exec::Forbidden held(forbid);
    std::string name = nameOf(base);  // the base may be gone after Close
    uint32_t segList = call<abi::op::LibClose>(base);
    stats.closed(name);
    // A segment list other than 0 from Close means the library can go now, so its segment is
    // unloaded.
    if (segList != 0) unloadSegment(segList);
}

uint32_t System::Impl::removeLibrary(abi::Library* base) {
    if (base == nullptr) return 0;
    exec::Forbidden held(forbid);
    uint32_t segList = call<abi::op::LibExpunge>(base);
    if (segList != 0) unloadSegment(segList);
    return segList;
}

void System::Impl::unloadSegment(uint32_t segList) {
    std::string name = segments.nameOf(segList);
    if (segments.unload(segList)) stats.unloaded(name);
}

abi::Library* System::Impl::findLibrary(const char* name) {
    exec::Forbidden held(forbid);
    return asLibrary(exec::findName(libraries, name));
}

void System::Impl::setLibrary(const char* name, LibrarySpec spec) {
    exec::Forbidden held(forbid);
    exec::SystemLibrary* library = systemLibraries.find(name);
    if (library == nullptr) return;
    library->spec = spec;
    if (library->base == nullptr) {
        // Boot-time libraries appear at once; disk-based ones on their first opening.
        if (spec.present && !library->diskBased) buildSystemLibrary(*library);
        return;
    }
    // An existing base is changed in place and not freed: setting it absent only takes it off the
    // list, so pointers to it stay usable.
    library->base->lib_Version = spec.version;
    library->base->lib_Revision = spec.revision;
    bool listed = exec::contains(libraries, &library->base->lib_Node);
    if (!spec.present && listed) exec::removeNode(&library->base->lib_Node);
    if (spec.present && !listed) addLibrary(library->base);
}

}  // namespace sim
