#include "sim/loader/image_loader.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "sim/exec/exec_library.h"
#include "sim/loader/auto_init.h"
#include "sim/loader/image_file.h"
#include "sim/loader/printable_text.h"

namespace sim::loader {

namespace {
// One line; the name and the reason may hold the image's own bytes.
void refuse(exec::ExecLibrary& exec, const char* name, const std::string& why) {
    exec.debug().write(("simulated loader: " + printableText(name) + ": " + printableText(why) + "\n").c_str());
}
}  // namespace

abi::Library* ImageLoader::load(exec::ExecLibrary& exec, const char* name) {
    if (std::strchr(name, '/') != nullptr) return nullptr;  // only images of the library directory
    const std::string path = libraryDir_ + "/" + name;
    ImageFile image;
    {
        // The break ends with this block, so the check of the list and all that follows run under
        // Forbid again.
        exec::ForbidBreak whileReading(exec.forbid());
        if (access(path.c_str(), F_OK) != 0) return nullptr;  // no such image: an ordinary answer
        image = openImageFile(path);
    }
    if (image.code == nullptr) {
        refuse(exec, name, image.refusal);
        return nullptr;
    }
    // Another task may have loaded it while this one was reading.
    if (abi::Library* listed = exec.listed(name)) return listed;
    if (image.resident == nullptr) {
        refuse(exec, name, "no resident tag");
        return nullptr;
    }
    const abi::Resident& tag = *image.resident;
    // The segments own the code from here on, which keeps `tag` and the regions valid during
    // initialisation.
    uint32_t segList = segments_.add(std::move(image.code), name);
    std::string refusal;
    abi::Library* base = initResident(exec, tag, image.regions, segList, refusal);
    if (base == nullptr) {
        // An empty refusal means that the start-up routine answered null or memory ran out;
        // neither writes a line.
        if (!refusal.empty()) refuse(exec, name, refusal);
        segments_.unload(segList);
        return nullptr;
    }
    const char* libraryName = base->lib_Node.ln_Name;
    // The segment was added under the name asked for; it now takes the name the library gave
    // itself, if it has one.
    if (libraryName != nullptr) segments_.rename(segList, libraryName);
    exec.addLibrary(base);
    return base;
}

}  // namespace sim::loader
