// OpenLibrary's last resort: load the image <libraryDir>/<name> (see
// image_file.h), native code with __abox__ = 1 and an auto-initialising
// PowerPC library's resident tag inside. A refused image leaves one line on
// the debug output and nothing loaded.
#pragma once

#include <cstddef>
#include <string>

#include "abi/exec_types.h"
#include "sim/loader/segments.h"

namespace sim::exec {
class ExecLibrary;
}

namespace sim::loader {

class ImageLoader {
public:
    explicit ImageLoader(std::string libraryDir) : libraryDir_(std::move(libraryDir)) {}

    // Called under Forbid, which reading the file breaks. Answers the
    // library, added to exec's list, or null when there is no such image or
    // it does not load.
    abi::Library* load(exec::ExecLibrary& exec, const char* name);

    // The images loaded now, by segment list.
    Segments& segments() { return segments_; }
    const Segments& segments() const { return segments_; }

private:
    std::string libraryDir_;
    Segments segments_;
};

}  // namespace sim::loader
