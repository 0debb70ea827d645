/*
 * Derives the default library directory from the running executable's path: /opt/bin/tool gives
 * /opt/bin/../libs.
 */
#include <limits.h>
#include <unistd.h>

#include <string>

#include "sim/system.h"

namespace sim {

std::string defaultLibraryDir() {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "libs";
    // readlink writes no terminating null, so the length must bound the text.
    std::string exe(path, static_cast<size_t>(length));
    size_t slash = exe.rfind('/');
    std::string dir = slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
    return dir + "/../libs";
}

}  // namespace sim
