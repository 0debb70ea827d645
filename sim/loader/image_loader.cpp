#include "sim/loader/image_loader.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "sim/exec/library_list.h"
#include "sim/exec/system_impl.h"
#include "sim/loader/auto_init.h"
#include "sim/loader/resident_scan.h"

namespace sim::loader {

namespace {
// An image says it is native code for this system with __abox__ = 1, a
// symbol of its own (dlsym would also find one in its dependencies).
bool isNativeImage(void* handle) {
    const void* marker = dlsym(handle, "__abox__");
    struct link_map* map = nullptr;
    Dl_info where{};
    if (marker == nullptr || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || dladdr(marker, &where) == 0) {
        return false;
    }
    return std::strcmp(where.dli_fname, map->l_name) == 0 && *static_cast<const uint32_t*>(marker) == 1;
}

void* openImage(const std::string& path) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // A missing file is an ordinary answer; a file that is there and does
    // not link is a fault worth seeing.
    if (handle == nullptr && access(path.c_str(), F_OK) == 0) {
        std::fprintf(stderr, "simulated loader: %s\n", dlerror());
    }
    return handle;
}
}  // namespace

abi::Library* loadImage(System::Impl& system, const char* name) {
    if (std::strchr(name, '/') != nullptr) return nullptr;  // only images of the library directory
    void* handle;
    {
        exec::ForbidBreak whileReading(system.forbid);
        handle = openImage(system.libraryDir + "/" + name);
    }
    if (handle == nullptr) return nullptr;
    // Another task may have loaded it while this one was reading.
    if (abi::Node* listed = exec::findName(system.libraries, name)) {
        dlclose(handle);
        return reinterpret_cast<abi::Library*>(listed);
    }
    const abi::Resident* tag = isNativeImage(handle) ? findResident(handle) : nullptr;
    if (tag == nullptr) {
        dlclose(handle);
        return nullptr;
    }
    uint32_t segList = system.segments.add(handle, name);
    abi::Library* base = initResident(system, *tag, segList);
    if (base == nullptr) {
        system.segments.unload(segList);
        return nullptr;
    }
    const char* libraryName = base->lib_Node.ln_Name;
    if (libraryName != nullptr) system.segments.rename(segList, libraryName);
    system.addLibrary(base);
    return base;
}

}  // namespace sim::loader
