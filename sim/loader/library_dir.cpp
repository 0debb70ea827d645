// The directory exec loads library images from when none is configured.
#include <errno.h>
#include <limits.h>
#include <unistd.h>

#include <string>

#include "sim/system.h"

namespace sim {

namespace {
std::string directoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}
}  // namespace

std::string defaultLibraryDir() {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "libs";
    std::string exe(path, static_cast<size_t>(length));
    // Run through the dynamic loader named on the command line (as valgrind
    // runs the i386 programs), the executable is the loader itself; the
    // program is then the one it was asked to run.
    const std::string name = exe.substr(exe.rfind('/') + 1);
    if (name.rfind("ld-", 0) == 0) exe = program_invocation_name;
    return directoryOf(exe) + "/../libs";
}

}  // namespace sim
