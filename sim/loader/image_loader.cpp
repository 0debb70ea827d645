#include "sim/loader/image_loader.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "sim/exec/library_list.h"
#include "sim/exec/system_impl.h"
#include "sim/loader/auto_init.h"
#include "sim/loader/image_file.h"

namespace sim::loader {

namespace {
void refuse(System::Impl& system, const char* name, const std::string& why) {
    system.debug.write(("simulated loader: " + std::string(name) + ": " + why + "\n").c_str());
}
}  // namespace

abi::Library* loadImage(System::Impl& system, const char* name) {
    if (std::strchr(name, '/') != nullptr) return nullptr;  // only images of the library directory
    const std::string path = system.libraryDir + "/" + name;
    ImageFile image;
    {
        exec::ForbidBreak whileReading(system.forbid);
        if (access(path.c_str(), F_OK) != 0) return nullptr;  // no such image: an ordinary answer
        image = openImageFile(path);
    }
    if (image.code == nullptr) {
        refuse(system, name, image.refusal);
        return nullptr;
    }
    // Another task may have loaded it while this one was reading.
    if (abi::Node* listed = exec::findName(system.libraries, name)) {
        return reinterpret_cast<abi::Library*>(listed);
    }
    if (image.resident == nullptr) {
        refuse(system, name, "no resident tag");
        return nullptr;
    }
    const abi::Resident& tag = *image.resident;
    uint32_t segList = system.segments.add(std::move(image.code), name);
    std::string refusal;
    abi::Library* base = initResident(system, tag, segList, refusal);
    if (base == nullptr) {
        if (!refusal.empty()) refuse(system, name, refusal);
        system.segments.unload(segList);
        return nullptr;
    }
    const char* libraryName = base->lib_Node.ln_Name;
    if (libraryName != nullptr) system.segments.rename(segList, libraryName);
    system.addLibrary(base);
    return base;
}

}  // namespace sim::loader
