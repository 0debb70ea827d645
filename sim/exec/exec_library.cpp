/*
 * Keeps the system's library list and carries out opening, closing and removal on it. The public
 * operations on the list take Forbid themselves, which nests, so they can call one another;
 * listed, findOrMake, build and unloadSegment rely on the caller's hold. An open looks in the
 * list, then among the built-ins, then asks the loader, and ends in the library's own open
 * operation. Close and expunge may answer a segment, which is then unloaded.
 */
#include "sim/exec/exec_library.h"

#include <string>
#include <thread>

#include "abi/operations.h"
#include "sim/exec/exec_vectors.h"
#include "sim/exec/library_list.h"
#include "sim/exec/make_library.h"

namespace sim::exec {

namespace {
constexpr LibrarySpec kExecSpec{true, 51, 0};
constexpr uint32_t kExecPositiveSize = sizeof(abi::Library) + 4;

std::string nameOf(const abi::Library* base) {
    const char* name = base->lib_Node.ln_Name;
    return name != nullptr ? name : "";
}

// Relies on the node lying at the very start of the library; a null node stays null.
abi::Library* asLibrary(abi::Node* node) { return reinterpret_cast<abi::Library*>(node); }
}  // namespace

ExecLibrary::ExecLibrary(const BootConfig& config)
    : altivecAnswer_(config.altivecAnswer),
      altivecWord_(config.altivecWord),
      debug_(config.echoDebug),
      loader_(config.libraryDir.empty() ? defaultLibraryDir() : config.libraryDir) {
    // The list must be initialised before addLibrary below links exec itself into it.
    newList(libraries_);
    const LibraryVectors vectors = execVectors();
    base_ = makeLibrary(*this, "exec.library", kExecSpec, vectors.array(), kExecPositiveSize, this,
                        vectors.nativeOffsets());
    addLibrary(base_);
}

void ExecLibrary::addBuiltIn(BuiltIn builtIn) {
    Forbidden held(forbid_);
    BuiltIn& added = builtIns_.add(std::move(builtIn));
    if (!added.diskBased && added.spec.present) build(added);
}

void ExecLibrary::addLibrary(abi::Library* base) {
    Forbidden held(forbid_);
    enqueue(libraries_, &base->lib_Node);
    stats_.loaded(nameOf(base));
}

abi::Library* ExecLibrary::listed(const char* name) const { return asLibrary(findName(libraries_, name)); }

abi::Library* ExecLibrary::build(BuiltIn& builtIn) {
    if (builtIn.base == nullptr && builtIn.diskBased) {
        // Reading it from disk lets other tasks run; one of them may build it meanwhile.
        ForbidBreak whileLoading(forbid_);
        if (builtIn.loadDelay.count() > 0) std::this_thread::sleep_for(builtIn.loadDelay);
    }
    // Any hold given up above is back, so this second look decides: of two tasks that waited, the
    // later one finds the base set and does not build again.
    if (builtIn.base == nullptr) builtIn.base = builtIn.library->build(*this, builtIn.spec);
    if (builtIn.base == nullptr) return nullptr;
    // The later task also finds it listed; linking the same node twice would break the list.
    if (!contains(libraries_, &builtIn.base->lib_Node)) addLibrary(builtIn.base);
    return builtIn.base;
}

abi::Library* ExecLibrary::findOrMake(const char* name) {
    BuiltIn* builtIn = builtIns_.find(name);
    // Checked first, so a built-in marked absent is not looked for in the library directory
    // either.
    if (builtIn != nullptr && !builtIn->spec.present) return nullptr;
    if (abi::Library* library = listed(name)) return library;
    if (builtIn != nullptr) return build(*builtIn);
    return loader_.load(*this, name);
}

abi::Library* ExecLibrary::openLibrary(const char* name, uint32_t version) {
    if (name == nullptr) return nullptr;
    Forbidden held(forbid_);
    abi::Library* library = findOrMake(name);
    // Version 51 satisfies a request for 50 or 51 but not 52. A refusal comes before the library's
    // own open, though a built-in built for this call stays listed.
    if (library == nullptr || library->lib_Version < version) return nullptr;
    abi::Library* opened = call<abi::op::LibOpen>(library, version);
    if (opened != nullptr) stats_.opened(name);
    return opened;
}

void ExecLibrary::closeLibrary(abi::Library* base) {
    if (base == nullptr) return;
    Forbidden held(forbid_);
    std::string name = nameOf(base);  // the base may be gone after Close
    uint32_t segList = call<abi::op::LibClose>(base);
    stats_.closed(name);
    if (segList != 0) unloadSegment(segList);
}

uint32_t ExecLibrary::removeLibrary(abi::Library* base) {
    if (base == nullptr) return 0;
    Forbidden held(forbid_);
    uint32_t segList = call<abi::op::LibExpunge>(base);
    if (segList != 0) unloadSegment(segList);
    return segList;
}

void ExecLibrary::unloadSegment(uint32_t segList) {
    // The name is read while the segment is still loaded; the unload is counted only if it
    // succeeds.
    std::string name = loader_.segments().nameOf(segList);
    if (loader_.segments().unload(segList)) stats_.unloaded(name);
}

abi::Library* ExecLibrary::findLibrary(const char* name) {
    Forbidden held(forbid_);
    return listed(name);
}

void ExecLibrary::setLibrary(const char* name, LibrarySpec spec) {
    Forbidden held(forbid_);
    BuiltIn* builtIn = builtIns_.find(name);
    if (builtIn == nullptr) return;
    builtIn->spec = spec;
    if (builtIn->base == nullptr) {
        // Boot-time libraries appear at once; disk-based ones on their first opening.
        if (spec.present && !builtIn->diskBased) build(*builtIn);
        return;
    }
    builtIn->base->lib_Version = spec.version;
    builtIn->base->lib_Revision = spec.revision;
    bool isListed = contains(libraries_, &builtIn->base->lib_Node);
    // Only the list entry goes: the base is kept, so making the library present again relists the
    // same one.
    if (!spec.present && isListed) removeNode(&builtIn->base->lib_Node);
    if (spec.present && !isListed) addLibrary(builtIn->base);
}

// Only the AltiVec attribute is known.
uint32_t ExecLibrary::systemAttribute(void* buffer, uint32_t size, uint32_t attribute) const {
    if (attribute != abi::SYSTEMINFOTYPE_PPC_ALTIVEC) return 0;
    // An answer of 4 means the word is stored; other answers are returned without touching or
    // checking the buffer.
    if (altivecAnswer_ == 4) {
        if (buffer == nullptr || size < 4) return 0;
        abi::storeBig32(buffer, altivecWord_);
    }
    return altivecAnswer_;
}

}  // namespace sim::exec
