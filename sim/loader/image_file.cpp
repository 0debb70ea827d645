/*
 * Brings an image file into memory in one of two ways, chosen at compile time, and answers its
 * code, regions and resident tag. On PowerPC the file is read whole and relocated here; elsewhere
 * the dynamic loader opens it and the __abox__ marker is checked afterwards. A refusal comes back
 * as null code with a reason. A missing resident tag is no refusal at this level: the code stays
 * loaded and the caller decides.
 */
#include "sim/loader/image_file.h"

#include <fstream>
#include <iterator>
#include <vector>

#if defined(__powerpc__)
#include "sim/loader/relocatable_object.h"
#include "sim/loader/resident_scan.h"
#else
#include <dlfcn.h>
#include <link.h>

#include <cstring>

#include "sim/loader/resident_scan.h"
#endif

namespace sim::loader {

#if defined(__powerpc__)

ImageFile openImageFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A file that cannot be opened sets the fail bit without the end-of-file bit, and so ends
    // here.
    if (!in.good() && !in.eof()) return {nullptr, {}, nullptr, "unreadable"};
    RelocationResult loaded = loadRelocatable(bytes);
    if (loaded.object == nullptr) return {nullptr, {}, nullptr, loaded.refusal};
    // Taken before the object is moved into the result.
    ImageRegions regions = loaded.object->regions();
    const abi::Resident* resident = findResident(regions);
    return {std::move(loaded.object), std::move(regions), resident, {}};
}

#else

namespace {
// Owns the dlopen handle. The regions and the resident tag point into the image, so they must not
// be used once this object is destroyed.
class SharedObject final : public LoadedCode {
public:
    explicit SharedObject(void* handle) : handle_(handle) {}
    ~SharedObject() override { dlclose(handle_); }

private:
    void* handle_;
};

// __abox__ must be the image's own symbol: dlsym would also find one in
// its dependencies.
std::string checkAbox(void* handle) {
    const void* marker = dlsym(handle, "__abox__");
    struct link_map* map = nullptr;
    Dl_info where{};
    // dladdr names the object that the marker's address falls in, the link map the one that was
    // opened. Different paths mean that a dependency supplied the symbol.
    if (marker == nullptr || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || dladdr(marker, &where) == 0 ||
        std::strcmp(where.dli_fname, map->l_name) != 0) {
        return "no __abox__";
    }
    const uint32_t value = *static_cast<const uint32_t*>(marker);
    return value == 1 ? std::string() : "__abox__ is " + std::to_string(value) + ", not 1";
}
}  // namespace

ImageFile openImageFile(const std::string& path) {
    // RTLD_NOW makes unresolved symbols fail here and not at a first call; RTLD_LOCAL keeps the
    // image's symbols from resolving those of later images.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return {nullptr, {}, nullptr, dlerror()};
    // Wrapped before the marker check, so that a refusal closes the handle on return.
    auto code = std::make_unique<SharedObject>(handle);
    std::string refusal = checkAbox(handle);
    if (!refusal.empty()) return {nullptr, {}, nullptr, refusal};
    ImageRegions regions = loadedSegments(handle);
    const abi::Resident* resident = findResident(regions);
    return {std::move(code), std::move(regions), resident, {}};
}

#endif

}  // namespace sim::loader
